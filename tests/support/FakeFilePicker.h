#pragma once

#include "Tonaro/Services/FilePicking.h"

#include <QStringList>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tonaro::testing {

// Answers every dialog at once with the choice the test set (nothing by default, as if cancelled) and records
// what the dialogs were offered.
class FakeFilePicker : public FilePicking {
  public:
    void chooseAudioFile(const std::set<std::string>& extensions, LocationCompletion completion) override {
        offeredExtensions = extensions;
        completion(audioChoice);
    }
    void chooseSpectrogramDestination(const QString& suggestedName, LocationCompletion completion) override {
        suggestedNames.append(suggestedName);
        completion(destination);
    }
    void chooseReportDestination(const QString& suggestedName, LocationCompletion completion) override {
        suggestedNames.append(suggestedName);
        completion(reportDestination);
    }
    void chooseFolders(LocationsCompletion completion) override { completion(folderChoice); }

    std::optional<std::filesystem::path> audioChoice;
    std::optional<std::filesystem::path> destination;       // the spectrogram's save dialog
    std::optional<std::filesystem::path> reportDestination; // the CSV report's save dialog
    std::vector<std::filesystem::path> folderChoice;
    std::set<std::string> offeredExtensions;
    QStringList suggestedNames; // every save dialog's suggested name, in order
};

} // namespace tonaro::testing
