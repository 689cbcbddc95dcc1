/*
 * Shows non-modal file dialogs and reports the choice through a completion. Each choosing
 * operation builds its dialog and hands it to show, which keeps it in open_ under its Kind, one at
 * a time, until the dialog's finished signal collects the paths, takes it out of the map and calls
 * the completion. A cancelled dialog and a request refused because one is already open both answer
 * with nothing. Files and folders together need a subclass that adjusts the inner widgets of Qt's
 * own dialog.
 */
#include "Tonaro/Services/FileDialogPicker.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>

namespace tonaro {

namespace {

// An open or save dialog: the desktop's own where the platform theme offers one (the portal's file chooser),
// else Qt's dialog.
std::unique_ptr<QFileDialog> makeDialog(const QString& title) {
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setWindowTitle(title);
    // The dialog is opened with show and not exec, so the caller goes on at once and other windows
    // stay usable.
    dialog->setWindowModality(Qt::NonModal);
    return dialog;
}

std::unique_ptr<QFileDialog> saveDialog(const QString& title, const QString& filter, const QString& suffix,
                                        const QString& suggestedName) {
    auto dialog = makeDialog(title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    // Added by the dialog to a typed name without an extension: with "png", "take1" becomes
    // "take1.png".
    dialog->setDefaultSuffix(suffix);
    dialog->selectFile(suggestedName);
    return dialog;
}

// In directory mode Qt's dialog chooses one folder; these changes let it choose several files and folders.
// Always Qt's own: no desktop chooser offers files and folders together.
class FilesAndFoldersDialog final : public QFileDialog {
  public:
    FilesAndFoldersDialog() {
        // The widgets looked up below belong to Qt's own dialog, so the native one must be ruled
        // out first.
        setOption(QFileDialog::DontUseNativeDialog);
        // Directory mode lists files as well as folders. It also sets the views to single
        // selection, so it must come before the selection mode is changed below.
        setFileMode(QFileDialog::Directory);
        // These object names are internal to Qt's dialog. If a view is not found it is skipped,
        // and the dialog still works without multiple selection there.
        for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(findChild<QListView*>("listView")),
                                        static_cast<QAbstractItemView*>(findChild<QTreeView*>("treeView"))}) {
            if (!view)
                continue;
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
            connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    &FilesAndFoldersDialog::enableAcceptButton);
        }
        // A name can be typed as well as clicked, and entering a folder changes what the names
        // refer to, so both also recheck the button.
        if (auto* line = findChild<QLineEdit*>("fileNameEdit"))
            connect(line, &QLineEdit::textChanged, this, &FilesAndFoldersDialog::enableAcceptButton);
        connect(this, &QFileDialog::directoryEntered, this, &FilesAndFoldersDialog::enableAcceptButton);
    }

    // Confirms when every chosen item exists, files as well as folders.
    void accept() override {
        const QStringList chosen = selectedFiles();
        // An empty choice or a name that does not exist is left to Qt's normal handling.
        if (chosen.isEmpty() || !std::all_of(chosen.begin(), chosen.end(),
                                             [](const QString& path) { return QFileInfo::exists(path); }))
            return QFileDialog::accept();
        // Skips QFileDialog::accept, which in directory mode would not confirm files. This still
        // closes the dialog as Accepted and emits finished, the signal that show listens to;
        // QFileDialog's own signals for selected files are not sent on this path.
        QDialog::accept();
    }

  private:
    // The dialog itself enables the button only for a folder; a file counts too. Runs after its own check.
    void enableAcceptButton() {
        auto* buttons = findChild<QDialogButtonBox*>("buttonBox");
        QPushButton* button = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!button)
            return;
        const QStringList chosen = selectedFiles();
        // Must stay the same condition as in accept, or the button would offer a choice that
        // accept treats differently.
        button->setEnabled(!chosen.isEmpty() &&
                           std::all_of(chosen.begin(), chosen.end(),
                                       [](const QString& path) { return QFileInfo::exists(path); }));
    }
};

} // namespace

// Constructor and destructor are defined here because the header only declares QFileDialog, and
// the unique_ptrs in open_ need the complete type to delete it.
FileDialogPicker::FileDialogPicker() = default;

FileDialogPicker::~FileDialogPicker() = default;

// Joins the patterns of the system's MIME database with the given extensions, which come without a
// dot: "flac" gives "*.flac" and "*.FLAC". The result is sorted and free of duplicates, but its
// content depends on the installed database.
QStringList FileDialogPicker::audioNamePatterns(const std::set<std::string>& allowedExtensions) {
    QStringList patterns;
    const QList<QMimeType> types = QMimeDatabase().allMimeTypes();
    for (const QMimeType& type : types)
        if (type.name().startsWith(QLatin1String("audio/")) ||
            type.name().startsWith(QLatin1String("video/")))
            patterns.append(type.globPatterns());
    for (const std::string& extension : allowedExtensions)
        patterns.append(QStringLiteral("*.") + QString::fromStdString(extension));
    // The dialog matches names case-sensitively: upper-case names are offered too.
    const QStringList lowerCase = patterns;
    for (const QString& pattern : lowerCase)
        patterns.append(pattern.toUpper());
    // An extension may be both in the database and in the given set, and a pattern without
    // lower-case letters equals its upper-case form.
    patterns.removeDuplicates();
    patterns.sort();
    return patterns;
}

std::unique_ptr<QFileDialog>
FileDialogPicker::audioFileDialog(const std::set<std::string>& allowedExtensions) {
    auto dialog = makeDialog(QStringLiteral("Abrir archivo de audio"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Analizar"));
    // The filter holds a great many patterns; this shows its name without the list in parentheses.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(
        QStringLiteral("Audio y vídeo (%1)").arg(audioNamePatterns(allowedExtensions).join(' ')));
    return dialog;
}

std::unique_ptr<QFileDialog> FileDialogPicker::spectrogramDestinationDialog(const QString& suggestedName) {
    return saveDialog(QStringLiteral("Guardar espectrograma"), QStringLiteral("Imagen PNG (*.png)"),
                      QStringLiteral("png"), suggestedName);
}

std::unique_ptr<QFileDialog> FileDialogPicker::reportDestinationDialog(const QString& suggestedName) {
    return saveDialog(QStringLiteral("Guardar reporte"), QStringLiteral("Texto separado por comas (*.csv)"),
                      QStringLiteral("csv"), suggestedName);
}

std::unique_ptr<QFileDialog> FileDialogPicker::foldersDialog() {
    // Built directly instead of through makeDialog, which creates a plain QFileDialog, so the
    // title and modality are set here.
    std::unique_ptr<QFileDialog> dialog = std::make_unique<FilesAndFoldersDialog>();
    dialog->setWindowTitle(QStringLiteral("Analizar carpeta o archivos"));
    dialog->setWindowModality(Qt::NonModal);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Analizar"));
    return dialog;
}

// Null when none is open. The dialog still belongs to open_, so the pointer must not be deleted or
// kept past the dialog's closing.
QFileDialog* FileDialogPicker::openDialog(Kind kind) const {
    const auto found = open_.find(kind);
    return found == open_.end() ? nullptr : found->second.get();
}

// Takes ownership of the dialog. If one of this kind is already open, the new dialog is destroyed
// unshown on return and `chosen` runs with an empty list before show returns; otherwise `chosen`
// runs later, when the dialog finishes.
void FileDialogPicker::show(Kind kind, std::unique_ptr<QFileDialog> dialog, Chosen chosen) {
    if (QFileDialog* shown = openDialog(kind)) {
        shown->raise();
        shown->activateWindow();
        chosen({});
        return;
    }
    // Taken before ownership moves into open_, as `dialog` is null after that.
    QFileDialog* raw = dialog.get();
    // The dialog is also the connection's context, so the handler and its captured `this` go when
    // the dialog is deleted, at the latest with the picker that owns it.
    QObject::connect(raw, &QDialog::finished, raw, [this, kind, raw, chosen = std::move(chosen)](int result) {
        std::vector<std::filesystem::path> locations;
        // Cancelling leaves the list empty, which the callers turn into "no choice".
        if (result == QDialog::Accepted)
            for (const QString& file : raw->selectedFiles())
                locations.emplace_back(file.toStdString());
        // The dialog is released after its signal has returned.
        const auto found = open_.find(kind);
        // Erasing the map entry while it still owned the dialog would delete the dialog, and this
        // running lambda with it, in the middle of its own signal.
        if (found != open_.end() && found->second.get() == raw)
            found->second.release()->deleteLater();
        // Done before the completion runs, so that a completion asking for the same operation
        // again gets a new dialog instead of being refused.
        open_.erase(kind);
        chosen(std::move(locations));
    });
    open_[kind] = std::move(dialog);
    raw->show();
}

void FileDialogPicker::chooseAudioFile(const std::set<std::string>& allowedExtensions,
                                       LocationCompletion completion) {
    // Reduces the list to the single location this operation reports; an empty list becomes
    // nullopt.
    show(Kind::audioFile, audioFileDialog(allowedExtensions), [completion](auto locations) {
        completion(locations.empty() ? std::nullopt : std::optional(locations.front()));
    });
}

void FileDialogPicker::chooseSpectrogramDestination(const QString& suggestedName,
                                                    LocationCompletion completion) {
    show(Kind::spectrogramDestination, spectrogramDestinationDialog(suggestedName),
         [completion](auto locations) {
             completion(locations.empty() ? std::nullopt : std::optional(locations.front()));
         });
}

void FileDialogPicker::chooseReportDestination(const QString& suggestedName, LocationCompletion completion) {
    show(Kind::reportDestination, reportDestinationDialog(suggestedName), [completion](auto locations) {
        completion(locations.empty() ? std::nullopt : std::optional(locations.front()));
    });
}

void FileDialogPicker::chooseFolders(LocationsCompletion completion) {
    // The one operation that passes the whole list on, as several files and folders may be chosen;
    // an empty list means that nothing was.
    show(Kind::folders, foldersDialog(), std::move(completion));
}

} // namespace tonaro
