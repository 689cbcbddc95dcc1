#pragma once

#include "Tonaro/Services/FilePicking.h"

namespace tonaro {

// The first window opens files from the command line only: every panel request ends as if cancelled, which
// the view models treat as "nothing chosen". Replaced by the real open and save panels.
class CommandLineFilePicker final : public FilePicking {
  public:
    void chooseAudioFile(const std::set<std::string>&, LocationCompletion completion) override {
        completion(std::nullopt);
    }
    void chooseSpectrogramDestination(const QString&, LocationCompletion completion) override {
        completion(std::nullopt);
    }
    void chooseReportDestination(const QString&, LocationCompletion completion) override {
        completion(std::nullopt);
    }
    void chooseFolders(LocationsCompletion completion) override { completion({}); }
};

} // namespace tonaro
