#pragma once

#include "Tonaro/Services/FilePicking.h"

#include <QString>

#include <map>
#include <memory>

class QFileDialog;

namespace tonaro {

// The desktop's open and save dialogs: the desktop's own file chooser where Qt's platform theme offers one
// (the XDG portal's), else Qt's dialog; the dialog that chooses files and folders together is always Qt's.
// Each operation shows a free-standing, non-modal dialog and returns at once; the completion runs on the main
// thread when the dialog closes, with the choice only when it was confirmed. While a dialog of one operation
// is open, asking for it again brings it forward and answers the new request with nothing. Needs a
// QApplication; main thread only.
class FileDialogPicker final : public FilePicking {
  public:
    enum class Kind { audioFile, spectrogramDestination, reportDestination, folders };

    FileDialogPicker();
    ~FileDialogPicker() override;
    FileDialogPicker(const FileDialogPicker&) = delete;
    FileDialogPicker& operator=(const FileDialogPicker&) = delete;

    void chooseAudioFile(const std::set<std::string>& allowedExtensions,
                         LocationCompletion completion) override;
    void chooseSpectrogramDestination(const QString& suggestedName, LocationCompletion completion) override;
    void chooseReportDestination(const QString& suggestedName, LocationCompletion completion) override;
    void chooseFolders(LocationsCompletion completion) override;

    // The dialogs as they are shown, built but not shown, so that their settings can be checked.
    static std::unique_ptr<QFileDialog> audioFileDialog(const std::set<std::string>& allowedExtensions);
    static std::unique_ptr<QFileDialog> spectrogramDestinationDialog(const QString& suggestedName);
    static std::unique_ptr<QFileDialog> reportDestinationDialog(const QString& suggestedName);
    static std::unique_ptr<QFileDialog> foldersDialog();
    // The name patterns of the audio dialog: generic audio and video files, and each given extension.
    static QStringList audioNamePatterns(const std::set<std::string>& allowedExtensions);

    // The open dialog of an operation, if any (for tests).
    QFileDialog* openDialog(Kind kind) const;

  private:
    using Chosen = std::function<void(std::vector<std::filesystem::path>)>;
    void show(Kind kind, std::unique_ptr<QFileDialog> dialog, Chosen chosen);

    std::map<Kind, std::unique_ptr<QFileDialog>> open_;
};

} // namespace tonaro
