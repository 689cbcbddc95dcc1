/*
 * Drives AppCommands against scripted shell services, so dialogs, the analysis engine and the
 * desktop's recent-files list are all under the test's control. Each test opens files through the
 * shell, calls a command, and then looks at the view models or at what the scripted picker and
 * analyzer recorded. An analysis stays in its streaming phase until the test calls finish, which
 * lets the tests check the enabled states between the two.
 */
#include "ScriptedShellServices.h"
#include "Tonaro/Application/AppCommands.h"

#include <QSignalSpy>
#include <QTest>

#include <fstream>

using namespace tonaro;
using namespace tonaro::testing;

// The menu commands: which entries are enabled in each state of the spectrogram window, that a disabled
// entry's command does nothing, the recent-files entries and "Borrar menú", and the folder command's order.
class AppCommandsTests : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedShellServices> shell;
    // Built from the shell's services and the source of the view models handed to the commands. It
    // therefore has to be created after the shell and before the commands.
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<AppCommands> commands;
    // Identifiers passed to the window-opening callback, in call order; a repeated request adds a
    // second entry.
    QStringList openedWindows;

    SpectrogramViewModel& viewModel() { return environment->spectrogramViewModel(); }
    // Creates a real file with one byte of content. The analyzer is scripted, so the content need
    // not be audio; only the name and the file's existence matter.
    std::filesystem::path makeFile(const std::string& name) {
        const std::filesystem::path file = shell->folder / name;
        std::ofstream(file) << "x";
        return file;
    }

    // Every enabled state at once, in menu order: save, cancel, the stepping entries.
    QList<bool> enabledStates() const {
        return {commands->canSavePNG(), commands->canCancelAnalysis(), commands->hasSpectrogram()};
    }

  private slots:
    void init() {
        shell = std::make_unique<ScriptedShellServices>();
        environment = std::make_unique<AppEnvironment>(shell->services());
        // Qt Test runs every test function on the same object, so entries left by the previous
        // test would otherwise still be here.
        openedWindows.clear();
        commands = std::make_unique<AppCommands>(
            viewModel(), environment->libraryViewModel(), shell->recentFiles, shell->libraryPicker,
            [this](const QString& identifier) { openedWindows.append(identifier); });
    }

    // Tears down in the reverse order of init: the commands were given the environment's view
    // models, and the environment was built from the shell's services.
    void cleanup() {
        commands.reset();
        environment.reset();
        shell.reset();
    }

    void enabledStatesFollowTheSpectrogramAndThePhase() {
        // Before any file: nothing of "Análisis", no saving.
        QCOMPARE(enabledStates(), (QList<bool>{false, false, false}));
        // Attached after the first check, so it records only signals sent from opening the file
        // onwards.
        QSignalSpy changed(commands.get(), &AppCommands::stateChanged);

        // The first analysis streams in: stepping and cancelling, no saving yet.
        shell->openStreaming(viewModel(), makeFile("song.flac"));
        QCOMPARE(enabledStates(), (QList<bool>{false, true, true}));
        QVERIFY(!changed.isEmpty());

        // Finished: saving, no cancelling.
        shell->finish(viewModel());
        QCOMPARE(enabledStates(), (QList<bool>{true, false, true}));
    }

    void disabledCommandsDoNothing() {
        // These are copies, not references, so a change made by one of the commands below would
        // show up in the comparison.
        const SpectrogramSettings settings = viewModel().settings();
        const SpectrogramPalette palette = viewModel().display().palette();
        const DecibelRange range = viewModel().display().decibelRange();
        // Steps both ways, because a value already at one end of its range could stay put in that
        // direction even if the command were active.
        for (bool forward : {true, false}) {
            commands->stepChannel(forward);
            commands->stepStream(forward);
            commands->stepFFTSize(forward);
            commands->stepWindow(forward);
            commands->stepPalette(forward);
            commands->stepUpperLimit(forward);
            commands->stepLowerLimit(forward);
            commands->zoomFrequency(forward);
        }
        commands->savePNG();
        commands->cancelAnalysis();
        QCOMPARE(viewModel().settings(), settings);
        QCOMPARE(viewModel().display().palette(), palette);
        QCOMPARE(viewModel().display().decibelRange(), range);
        // No suggested name means that no destination was asked for, and no recorded call means
        // that nothing reached the engine.
        QVERIFY(shell->picker->suggestedNames.isEmpty());
        QVERIFY(shell->analyzer->calls.empty());
    }

    void alwaysEnabledCommandsWorkWithoutAFile() {
        // The starting values are read first and the checks expect their opposites, so the test
        // holds whatever the defaults are.
        const bool logarithmic = viewModel().display().frequencyScale() == FrequencyScale::logarithmic;
        const bool showsPanel = viewModel().display().showsQualityPanel();
        commands->toggleFrequencyScale();
        commands->toggleQualityPanel();
        QCOMPARE(viewModel().display().frequencyScale() == FrequencyScale::logarithmic, !logarithmic);
        QCOMPARE(viewModel().display().showsQualityPanel(), !showsPanel);
        commands->showLibrary();
        QCOMPARE(openedWindows, QStringList{"library"});
    }

    // "Comparar con…" needs an open file and a comparison to show it in; the open file is A, the dialog's B.
    void comparingTakesTheOpenFileAsA() {
        // Neither condition is met here, then only the comparison is set, then both; only the last
        // state enables the entry.
        QVERIFY(!commands->canCompare());
        commands->setComparison(&environment->comparisonViewModel());
        QVERIFY(!commands->canCompare());
        shell->openStreaming(viewModel(), makeFile("song.flac"));
        QVERIFY(commands->canCompare());
        ComparisonViewModel& comparison = environment->comparisonViewModel();
        commands->compareWith();
        QVERIFY(!comparison.isActive()); // the dialog was cancelled
        shell->picker->audioChoice = makeFile("other.flac");
        commands->compareWith();
        QVERIFY(comparison.isActive());
        QCOMPARE(comparison.firstTitle(), QString("A · song.flac"));
        QCOMPARE(comparison.secondTitle(), QString("B · other.flac"));
        // Opening another file shows that file: the comparison gives way instead of hiding it.
        shell->openStreaming(viewModel(), makeFile("third.flac"));
        QVERIFY(!comparison.isActive());
    }

    void savingWhileAnalysingIsRefusedAndAfterwardsAsksForADestination() {
        shell->openStreaming(viewModel(), makeFile("song.flac"));
        commands->savePNG();
        QVERIFY(shell->picker->suggestedNames.isEmpty());
        shell->finish(viewModel());
        commands->savePNG();
        // The suggestion is the audio file's name with its extension replaced, song.flac becoming
        // song.png. Exactly one entry also shows that the refused request was not kept and carried
        // out later.
        QCOMPARE(shell->picker->suggestedNames, QStringList{"song.png"});
    }

    void cancellingStopsTheRunningAnalysis() {
        shell->openStreaming(viewModel(), makeFile("song.flac"));
        QSignalSpy changed(commands.get(), &AppCommands::stateChanged);
        commands->cancelAnalysis();
        // Waits with a timeout, as the cancellation may reach the run only after cancelAnalysis
        // has returned.
        QTRY_VERIFY(shell->analyzer->calls.back().run->wasCancelled());
        // Nothing is left to cancel; the partial picture can still be saved and stepped through.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(enabledStates(), (QList<bool>{true, false, true}));
        // The next file's analysis can be cancelled again.
        shell->openStreaming(viewModel(), makeFile("other.flac"));
        QCOMPARE(enabledStates(), (QList<bool>{false, true, true}));
    }

    void recentFilesListTheFileNamesAndSkipDeletedOnes() {
        const std::filesystem::path first = makeFile("first.flac");
        const std::filesystem::path deleted = makeFile("deleted.wav");
        const std::filesystem::path third = makeFile("third.mp3");
        // Noted from oldest to newest, so the menu, which lists the newest first, should give
        // first.flac and then third.mp3.
        for (const auto& file : {third, deleted, first})
            shell->recentFiles->noteOpened(file);
        // Removed only after it was noted, which makes it a file that was once opened and is now
        // gone: three noted files leave two entries.
        std::filesystem::remove(deleted);
        // The files were noted on the service directly, so the view model is handed the resulting
        // list here.
        viewModel().setRecentPaths(shell->recentFiles->recentPaths());

        const QVariantList entries = commands->recentFiles();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].toMap().value("title").toString(), QString("first.flac"));
        QCOMPARE(entries[1].toMap().value("title").toString(), QString("third.mp3"));
        QCOMPARE(entries[1].toMap().value("path").toString(), QString::fromStdString(third.string()));
        QVERIFY(commands->hasRecentFiles());

        // Choosing an entry opens that file.
        commands->openRecent(QString::fromStdString(third.string()));
        // openRecent takes the full path from the entry's "path" value; the title holds just the
        // file name.
        QCOMPARE(shell->analyzer->calls.back().file, third);
    }

    void clearingTheMenuEmptiesTheDesktopListToo() {
        const std::filesystem::path song = makeFile("song.flac");
        shell->openStreaming(viewModel(), song);
        shell->finish(viewModel());
        QVERIFY(commands->hasRecentFiles());
        QSignalSpy changed(commands.get(), &AppCommands::recentFilesChanged);
        commands->clearRecentFiles();
        QVERIFY(!commands->hasRecentFiles());
        QVERIFY(commands->recentFiles().isEmpty());
        QVERIFY(shell->recentFiles->recentPaths().empty());
        // The spy was attached after the file had been opened, so the single signal belongs to
        // clearing alone.
        QCOMPARE(changed.size(), 1);

        // After clearing, opening a file makes the list exactly that file.
        const std::filesystem::path other = makeFile("other.flac");
        shell->openStreaming(viewModel(), other);
        shell->finish(viewModel());
        // A size of one shows that song.flac did not come back along with the new entry.
        QCOMPARE(commands->recentFiles().size(), 1);
        QCOMPARE(commands->recentFiles()[0].toMap().value("title").toString(), QString("other.flac"));
    }

    // Reading the desktop's list again notifies only when it changed.
    void refreshingTheRecentFilesFollowsTheDesktopsList() {
        const std::filesystem::path song = makeFile("song.flac");
        shell->openStreaming(viewModel(), song);
        shell->finish(viewModel());
        QSignalSpy changed(commands.get(), &AppCommands::recentFilesChanged);
        commands->refreshRecentFiles();
        QCOMPARE(changed.size(), 0);
        // Clears the list on the service without going through the commands, so they learn of the
        // change only at the next refresh.
        shell->recentFiles->clear();
        commands->refreshRecentFiles();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!commands->hasRecentFiles());
    }

    void openAsksForAnAudioFileWithTheEnginesExtensions() {
        shell->picker->audioChoice = makeFile("chosen.flac");
        commands->open();
        // The dialog's filter must equal the analyzer's own list, not a separate one kept by the
        // commands.
        QCOMPARE(shell->picker->offeredExtensions, shell->analyzer->extensions);
        QCOMPARE(shell->analyzer->calls.back().file, *shell->picker->audioChoice);
    }

    void analyzeFolderBringsTheLibraryForwardEvenWhenCancelled() {
        // No folder choice is set yet, which the picker treats as a cancelled dialog: the window
        // is still requested, but no root is added.
        commands->analyzeFolder();
        QCOMPARE(openedWindows, QStringList{"library"});
        QVERIFY(environment->libraryViewModel().roots().empty());

        const std::filesystem::path album = shell->folder / "album";
        std::filesystem::create_directory(album);
        // The choice mixes a folder with a single file, and both must become roots in the order
        // chosen.
        shell->libraryPicker->folderChoice = {album, makeFile("single.flac")};
        commands->analyzeFolder();
        QCOMPARE(openedWindows, (QStringList{"library", "library"}));
        QCOMPARE(environment->libraryViewModel().roots(), shell->libraryPicker->folderChoice);
    }
};

// Runs under a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(AppCommandsTests)
#include "AppCommandsTests.moc"
