/*
 * Compares the settings of dialogs built by the static factory functions without showing them,
 * then drives dialogs opened by a picker object. A choose call takes a callback, openDialog(kind)
 * gives access to the open dialog, and the test ends that dialog by confirming or rejecting it.
 * The answer lands in local variables captured by reference, so the tests wait for the callback
 * with the QTRY macros before they read the result. The tests that choose real files work in a
 * temporary folder shared by the whole class.
 */
#include "Tonaro/Services/FileDialogPicker.h"
#include "support/TemporaryDirectory.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>

using namespace tonaro;
using namespace tonaro::testing;

// The open and save dialogs: titles, buttons, what can be chosen, type filters and suggested names, read from
// the dialogs before they are shown; then the asynchronous answers of dialogs that are really shown and
// confirmed or cancelled by the test.
class FileDialogPickerTests : public QObject {
    Q_OBJECT

    TemporaryDirectory folder;

  private slots:
    void audioDialogSettings() {
        const auto dialog = FileDialogPicker::audioFileDialog({"flac", "dsf"});
        QCOMPARE(dialog->windowTitle(), QString("Abrir archivo de audio"));
        QCOMPARE(dialog->labelText(QFileDialog::Accept), QString("Analizar"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        // All patterns sit in one filter entry. Only its beginning is compared here, because the
        // pattern list is checked on its own in the next test.
        QCOMPARE(dialog->nameFilters().size(), 1);
        QVERIFY(dialog->nameFilters().first().startsWith("Audio y vídeo ("));
        QCOMPARE(dialog->windowModality(), Qt::NonModal);
        // The desktop's own chooser where the platform theme offers one.
        QVERIFY(!dialog->testOption(QFileDialog::DontUseNativeDialog));
    }

    void audioPatternsHoldGenericAudioAndVideoAndEachExtension() {
        const QStringList none = FileDialogPicker::audioNamePatterns({});
        // With no extension at all, generic audio and video files are still offered.
        for (const char* pattern : {"*.mp3", "*.flac", "*.wav", "*.ogg", "*.mp4", "*.mkv", "*.MP3"})
            QVERIFY2(none.contains(pattern), pattern);
        // The made-up extension is absent from the generic patterns, so when it turns up below it
        // can only have come from the argument.
        QVERIFY(!none.contains("*.zzq"));
        const QStringList given = FileDialogPicker::audioNamePatterns({"zzq", "mpc"});
        // One given extension produces a lower-case and an upper-case pattern: "zzq" gives *.zzq
        // and *.ZZQ. *.mp3 was not passed in, so finding it shows that given extensions add to the
        // generic ones and do not replace them.
        for (const char* pattern : {"*.zzq", "*.ZZQ", "*.mpc", "*.mp3"})
            QVERIFY2(given.contains(pattern), pattern);
        // count() looks for the exact string, so a pattern that the merged list held twice would
        // give 2 here.
        QCOMPARE(given.count("*.flac"), 1);
    }

    // Qt Test runs saveDialogSettings once for each row. The column names and types must match the
    // QFETCH lines there, and the values of a row follow the order of the addColumn calls.
    void saveDialogSettings_data() {
        QTest::addColumn<bool>("report");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("name");
        QTest::newRow("spectrogram") << false << "Guardar espectrograma"
                                     << "Imagen PNG (*.png)"
                                     << "png"
                                     << "song.png";
        QTest::newRow("report") << true << "Guardar reporte"
                                << "Texto separado por comas (*.csv)"
                                << "csv"
                                << "Biblioteca.csv";
    }

    void saveDialogSettings() {
        QFETCH(bool, report);
        QFETCH(QString, title);
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        QFETCH(QString, name);
        // Both factories take the suggested name and return the same type, so one set of checks
        // serves both rows.
        const auto dialog = report ? FileDialogPicker::reportDestinationDialog(name)
                                   : FileDialogPicker::spectrogramDestinationDialog(name);
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->nameFilters(), QStringList{filter});
        QCOMPARE(dialog->defaultSuffix(), suffix);
        QVERIFY(!dialog->testOption(QFileDialog::ReadOnly)); // new folders may be made
        QVERIFY(!dialog->testOption(QFileDialog::DontUseNativeDialog));
        // The name field starts with the suggested name.
        auto* nameField = dialog->findChild<QLineEdit*>("fileNameEdit");
        // The field is looked up by the object name it has inside Qt's widget dialog, which is no
        // public interface, so the lookup can give null. QVERIFY then leaves the test before the
        // pointer is used.
        QVERIFY(nameField);
        QCOMPARE(nameField->text(), name);
    }

    void foldersDialogSettings() {
        const auto dialog = FileDialogPicker::foldersDialog();
        QCOMPARE(dialog->windowTitle(), QString("Analizar carpeta o archivos"));
        QCOMPARE(dialog->labelText(QFileDialog::Accept), QString("Analizar"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        // Several items at once, any type.
        auto* list = dialog->findChild<QAbstractItemView*>("listView");
        QVERIFY(list);
        // Extended selection is the mode in which Ctrl and Shift add further items to the
        // selection.
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(!dialog->testOption(QFileDialog::ShowDirsOnly));
        // No desktop chooser takes files and folders together: always Qt's own.
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    }

    void foldersDialogChoosesFilesAndFoldersTogether() {
        const std::filesystem::path album = folder / "album";
        std::filesystem::create_directory(album);
        // The unnamed stream is closed at the end of this statement, so the file with its one byte
        // is complete before the dialog lists the folder.
        std::ofstream(folder / "single.flac") << "x";

        FileDialogPicker picker;
        // The optional separates "not answered yet" from "answered with an empty list", which is
        // what cancelling gives.
        std::optional<std::vector<std::filesystem::path>> chosen;
        picker.chooseFolders([&](std::vector<std::filesystem::path> locations) { chosen = locations; });
        QFileDialog* dialog = picker.openDialog(FileDialogPicker::Kind::folders);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!chosen); // the call returned while the dialog is open

        // The directory has to be set before the names are selected, since the names given next
        // are relative to it.
        dialog->setDirectory(QString::fromStdString(folder.path().string()));
        // Quoted names separated by spaces are read by the dialog's name field as several entries,
        // so this one call stands for selecting the folder and the file together.
        dialog->selectFile("\"album\" \"single.flac\"");
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        QVERIFY(buttons);
        QPushButton* confirm = buttons->button(QDialogButtonBox::Open);
        // The dialog fills its listing asynchronously, so the button may need some turns of the
        // event loop to become enabled. Clicking it earlier would do nothing.
        QTRY_VERIFY(confirm->isEnabled());
        QCOMPARE(confirm->text(), QString("Analizar"));
        confirm->click();
        QTRY_VERIFY(chosen.has_value());
        std::vector<std::filesystem::path> locations = *chosen;
        // The test does not depend on the order in which the dialog reports its selection: after
        // sorting, "album" stands before "single.flac".
        std::sort(locations.begin(), locations.end());
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(locations, (std::vector<std::filesystem::path>{album, folder / "single.flac"}));
        // Once the answer has been given, the picker no longer holds a dialog of this kind and
        // openDialog gives null.
        QVERIFY(!picker.openDialog(FileDialogPicker::Kind::folders));
    }

    void cancelledDialogsAnswerNothing() {
        FileDialogPicker picker;
        std::optional<std::vector<std::filesystem::path>> folders;
        picker.chooseFolders([&](std::vector<std::filesystem::path> locations) { folders = locations; });
        // Rejecting still calls the callback, with an empty list, so a caller that waits for an
        // answer is released.
        picker.openDialog(FileDialogPicker::Kind::folders)->reject();
        QTRY_VERIFY(folders.has_value());
        QVERIFY(folders->empty());

        bool answered = false;
        // Starts with a path on purpose: the final check can only pass if the callback replaced it
        // with an empty optional.
        std::optional<std::filesystem::path> file{"/not/yet"};
        picker.chooseAudioFile({"flac"}, [&](std::optional<std::filesystem::path> location) {
            answered = true;
            file = location;
        });
        picker.openDialog(FileDialogPicker::Kind::audioFile)->reject();
        QTRY_VERIFY(answered);
        QVERIFY(!file);
    }

    void aConfirmedSaveDialogAnswersTheLocationWithItsSuffix() {
        FileDialogPicker picker;
        std::optional<std::filesystem::path> destination;
        bool answered = false;
        picker.chooseSpectrogramDestination("song.png", [&](std::optional<std::filesystem::path> location) {
            answered = true;
            destination = location;
        });
        QFileDialog* dialog = picker.openDialog(FileDialogPicker::Kind::spectrogramDestination);
        dialog->setDirectory(QString::fromStdString(folder.path().string()));
        // The name is given without an extension. The dialog's default suffix, png, completes it,
        // so "poster" is answered as "poster.png" and the suggested "song.png" is gone.
        dialog->selectFile("poster");
        // accept() is protected in QFileDialog, so it is called by name through the meta-object
        // system. invokeMethod returns false if no such slot is found.
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QTRY_VERIFY(answered);
        QCOMPARE(destination, std::optional(folder / "poster.png"));
    }

    void askingAgainWhileADialogIsOpenAnswersTheNewRequestWithNothing() {
        FileDialogPicker picker;
        int firstAnswers = 0;
        picker.chooseReportDestination("a.csv", [&](auto) { ++firstAnswers; });
        QFileDialog* first = picker.openDialog(FileDialogPicker::Kind::reportDestination);
        bool secondAnswered = false;
        std::optional<std::filesystem::path> second{"/not/yet"};
        picker.chooseReportDestination("b.csv", [&](std::optional<std::filesystem::path> location) {
            secondAnswered = true;
            second = location;
        });
        // No waiting macro here: the event loop has not run since the second request, so its
        // answer must have come before that call returned.
        QVERIFY(secondAnswered);
        QVERIFY(!second);
        // The same pointer as before shows that the second request neither replaced nor reopened
        // the first dialog.
        QCOMPARE(picker.openDialog(FileDialogPicker::Kind::reportDestination), first);
        first->reject();
        // The first request keeps its own callback and is answered once, when its dialog closes;
        // the refused second request did not use it up.
        QTRY_COMPARE(firstAnswers, 1);
    }
};

// The dialogs are widgets and need a QApplication, which this macro creates before it runs the
// tests.
QTEST_MAIN(FileDialogPickerTests)
#include "FileDialogPickerTests.moc"
