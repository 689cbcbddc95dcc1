#include "Tonaro/Listening/PlaybackController.h"

#include "Tonaro/Presentation/ValueFormatting.h"
#include "TonaroEngine/AnalysisEngine.h"
#include "support/AudioFixtures.h"
#include "support/FakeExporter.h"
#include "support/FakeFilePicker.h"
#include "support/FakePreferences.h"
#include "support/FakeRecentFiles.h"
#include "support/TemporaryDirectory.h"

#include <QSettings>
#include <QTest>

#include <cstdlib>
#include <fstream>

using namespace tonaro;

// The listening controls over a real analysis of generated files; no sound server is started, so pressing
// play can only bring the notice that there is no output.
class PlaybackControllerTests : public QObject {
    Q_OBJECT

    testing::TemporaryDirectory folder;
    std::filesystem::path first = folder / "first.wav";
    std::filesystem::path second = folder / "second.wav";
    std::unique_ptr<SpectrogramViewModel> viewModel;

    void openAndWait(const std::filesystem::path& path) {
        viewModel->open(path);
        QTRY_VERIFY_WITH_TIMEOUT(viewModel->phase().kind == SpectrogramViewModel::PhaseKind::ready, 20000);
    }
    std::shared_ptr<QSettings> settings() {
        return std::make_shared<QSettings>(QString::fromStdString((folder / "settings.conf").string()),
                                           QSettings::IniFormat);
    }

  private slots:
    void initTestCase() {
        // No server: the player must say so instead of waiting.
        setenv("PULSE_SERVER", ("unix:" + (folder / "no-server").string()).c_str(), 1);
        std::ofstream(folder / "client.conf") << "autospawn = no\n";
        setenv("PULSE_CLIENTCONFIG", (folder / "client.conf").c_str(), 1);
        testing::generateWithFFmpeg({"-f", "lavfi", "-i", testing::sineSource(1000, 5.0, 44100)}, first);
        testing::generateWithFFmpeg({"-f", "lavfi", "-i", testing::sineSource(3000, 2.0, 44100)}, second);
    }

    void init() {
        viewModel = std::make_unique<SpectrogramViewModel>(
            std::make_shared<AnalysisEngine>(), std::make_shared<testing::FakeFilePicker>(),
            std::make_shared<testing::FakeExporter>(), std::make_shared<testing::FakePreferences>(),
            std::make_shared<testing::FakeRecentFiles>());
    }
    void cleanup() { viewModel.reset(); }

    void placesThePlayheadAndTheLoopInTheVisiblePicture() {
        PlaybackController playback(*viewModel, nullptr);
        QVERIFY(!playback.canPlay());
        openAndWait(first);
        QVERIFY(playback.canPlay());
        QVERIFY(playback.showsPlayhead());
        QCOMPARE(playback.timeText(), QStringLiteral("0:00.0 / 0:05.0"));

        playback.seekToX(0.5);
        QCOMPARE(playback.position(), 2.5);
        QCOMPARE(playback.playheadX(), 0.5);
        // Zoomed into 1.0 s … 3.0 s the playhead sits in the middle still; at 0.5 s it is out of view.
        viewModel->viewportController().setViewport(SpectrogramViewport{0.2, 0.6, 0, 1});
        QCOMPARE(playback.playheadX(), 0.75);
        playback.seekTo(0.5);
        QVERIFY(!playback.showsPlayhead());

        // A drag across the visible picture: the passage, in either direction, with "Repetir" on; the
        // playhead goes to its start.
        playback.setLoopX(0.75, 0.25);
        QVERIFY(playback.hasLoop());
        QVERIFY(playback.repeat());
        QCOMPARE(playback.loopText(), QStringLiteral("Bucle 0:01.5 – 0:02.5"));
        QCOMPARE(playback.position(), 1.5);
        QCOMPARE(playback.loopStartX(), 0.25);
        playback.goToStart();
        // With "Repetir" on, the start is the loop's.
        QCOMPARE(playback.position(), 1.5);
        playback.toggleRepeat();
        playback.goToStart();
        QCOMPARE(playback.position(), 0.0);
        playback.setLoopX(0.5, 0.505);
        // A click is not a passage.
        QCOMPARE(playback.loopText(), QStringLiteral("Bucle 0:01.5 – 0:02.5"));

        // Another file: nothing of the first one's place or loop stays.
        playback.seekTo(2.0);
        openAndWait(second);
        QVERIFY(!playback.hasLoop());
        QCOMPARE(playback.position(), 0.0);
        QCOMPARE(playback.timeText(), QStringLiteral("0:00.0 / 0:02.0"));
    }

    void limitsToTheVisibleBandOnlyWhileTheFrequencyAxisIsZoomed() {
        PlaybackController playback(*viewModel, nullptr);
        openAndWait(first);
        QVERIFY(!playback.canLimitBand());
        playback.toggleBandOnly();
        QVERIFY(playback.bandOnly());
        // The whole picture shows: nothing is left out.
        QCOMPARE(playback.bandText(), QString());
        viewModel->viewportController().setViewport(SpectrogramViewport{0, 1, 0.5, 1});
        QVERIFY(playback.canLimitBand());
        QCOMPARE(playback.bandText(),
                 QStringLiteral("Banda %1 – %2").arg(ValueFormatting::frequencyLabel(11025, true), ValueFormatting::frequencyLabel(22050, true)));
        playback.toggleBandOnly();
        QCOMPARE(playback.bandText(), QString());
    }

    void remembersTheVolume() {
        {
            PlaybackController playback(*viewModel, settings());
            QCOMPARE(playback.volume(), 0.8);
            playback.stepVolume(false);
            playback.stepVolume(false);
            QCOMPARE(playback.volumeText(), QStringLiteral("Volumen 60 %"));
            playback.setVolume(7.0);
            QCOMPARE(playback.volume(), 1.0);
            playback.setVolume(0.25);
        }
        PlaybackController again(*viewModel, settings());
        QCOMPARE(again.volume(), 0.25);
    }

    void saysWhenThereIsNoSoundOutput() {
        PlaybackController playback(*viewModel, nullptr);
        openAndWait(first);
        playback.play();
        QTRY_COMPARE_WITH_TIMEOUT(playback.notice(), QStringLiteral("No hay salida de sonido disponible"), 10000);
        QVERIFY(!playback.isPlaying());
    }
};

QTEST_GUILESS_MAIN(PlaybackControllerTests)
#include "PlaybackControllerTests.moc"
