#pragma once

#include "Tonaro/Services/FilePicking.h"

#include <QString>

#include <map>
#include <memory>

class QFileDialog;

namespace tonaro {

// The desktop's open and save panels: the desktop's own file chooser where Qt's platform theme offers one
// (the XDG portal's), else Qt's dialog; the panel that chooses files and folders together is always Qt's.
// Each operation shows a free-standing, non-modal panel and returns at once; the completion runs on the main
// thread when the panel closes, with the choice only when it was confirmed. While a panel of one operation is
// open, asking for it again brings it forward and answers the new request with nothing. Needs a
// QApplication; main thread only.
class PanelFilePicker final : public FilePicking {
  public:
    enum class Panel { audioFile, spectrogramDestination, reportDestination, folders };

    PanelFilePicker();
    ~PanelFilePicker() override;
    PanelFilePicker(const PanelFilePicker&) = delete;
    PanelFilePicker& operator=(const PanelFilePicker&) = delete;

    void chooseAudioFile(const std::set<std::string>& allowedExtensions,
                         LocationCompletion completion) override;
    void chooseSpectrogramDestination(const QString& suggestedName, LocationCompletion completion) override;
    void chooseReportDestination(const QString& suggestedName, LocationCompletion completion) override;
    void chooseFolders(LocationsCompletion completion) override;

    // The panels as they are shown, built but not shown, so that their settings can be checked.
    static std::unique_ptr<QFileDialog> audioFileDialog(const std::set<std::string>& allowedExtensions);
    static std::unique_ptr<QFileDialog> spectrogramDestinationDialog(const QString& suggestedName);
    static std::unique_ptr<QFileDialog> reportDestinationDialog(const QString& suggestedName);
    static std::unique_ptr<QFileDialog> foldersDialog();
    // The name patterns of the audio panel: generic audio and video files, and each given extension.
    static QStringList audioNamePatterns(const std::set<std::string>& allowedExtensions);

    // The open panel of an operation, if any (for tests).
    QFileDialog* openPanel(Panel panel) const;

  private:
    using Chosen = std::function<void(std::vector<std::filesystem::path>)>;
    void show(Panel panel, std::unique_ptr<QFileDialog> dialog, Chosen chosen);

    std::map<Panel, std::unique_ptr<QFileDialog>> open_;
};

} // namespace tonaro
