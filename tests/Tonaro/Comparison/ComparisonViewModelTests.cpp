/*
 * Runs whole comparisons on real audio files and checks what the view model then shows: phase,
 * texts, bands, timeline, stores and poster request. The WAV files are written once, while each
 * test gets a new model built on fake picker, preferences, exporter and log. A run goes on after
 * compare() returns, so the tests start one and let the event loop turn until the phase or the
 * result changes. The display settings are shared with the model, which compares again when the
 * transform size changes.
 */
#include "Tonaro/Comparison/ComparisonViewModel.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "support/AudioFixtures.h"
#include "support/CapturingLogSink.h"
#include "support/ComparisonFixtures.h"
#include "support/FakeExporter.h"
#include "support/FakeFilePicker.h"
#include "support/FakePreferences.h"
#include "support/TemporaryDirectory.h"

#include <QSignalSpy>
#include <QTest>

using namespace tonaro;
using namespace tonaro::testing;

namespace {

constexpr int rate = 44100;
constexpr double seconds = 6.0;
// In frames: 1234 / 44100 is 0.02798 s, which the offset line rounds to 0.028 s.
constexpr int64_t delay = 1234;

} // namespace

// The comparison session over real files made once: a piece, its delayed copy, another piece and the piece at
// a lower rate.
class ComparisonViewModelTests : public QObject {
    Q_OBJECT

    std::unique_ptr<TemporaryDirectory> folder;
    // Shared with the model, so a test can set the dialog's answer and read the extensions that
    // were offered.
    std::shared_ptr<FakeFilePicker> picker;
    std::shared_ptr<FakePreferences> preferences;
    // Declared before the model, which is built on it: members are destroyed in reverse order, so
    // the settings go last.
    std::unique_ptr<SpectrogramDisplaySettings> display;
    std::unique_ptr<ComparisonViewModel> model;

    std::filesystem::path path(const std::string& name) const { return folder->path() / name; }

    // Returns once the phase is no longer `comparing`, whether the run is ready or failed. On a
    // timeout QTRY_VERIFY leaves only this helper and the calling test goes on, so callers check
    // the phase or the result themselves.
    void compareToEnd(const std::string& first, const std::string& second) {
        model->compare(path(first), path(second));
        QTRY_VERIFY_WITH_TIMEOUT(model->phaseKind() != ComparisonViewModel::PhaseKind::comparing, 60000);
    }

  private slots:
    void initTestCase() {
        folder = std::make_unique<TemporaryDirectory>();
        const TestSignal piece = swellingNoise(rate, seconds, 1);
        writeWav16(path("piece.wav"), piece);
        writeWav16(path("delayed.wav"), delayedSignal(piece, delay));
        writeWav16(path("other.wav"), swellingNoise(rate, seconds, 2));
        // Reads the piece.wav written above, so it has to come after it. At 32 kHz the copy can
        // hold nothing above 16 kHz, which sets the common band in the test of different rates.
        generateWithFFmpeg({"-i", path("piece.wav").string(), "-ar", "32000", "-c:a", "pcm_s16le"},
                           path("piece-32k.wav"));
    }

    // Called by Qt Test before each test function, so no result, setting or dialog choice passes
    // from one test to the next.
    void init() {
        picker = std::make_shared<FakeFilePicker>();
        preferences = std::make_shared<FakePreferences>();
        display = std::make_unique<SpectrogramDisplaySettings>(preferences, 512);
        auto comparer =
            std::make_shared<AudioComparer>(DecoderRegistry(defaultProviders()), std::make_shared<CapturingLogSink>());
        model = std::make_unique<ComparisonViewModel>(comparer, picker, std::make_shared<FakeExporter>(), *display,
                                                      nullptr, Logger("Comparison", std::make_shared<CapturingLogSink>()));
    }

    void cleanup() {
        // The model follows changes of the settings object, so it has to be gone before the
        // settings are.
        model.reset();
        display.reset();
    }

    void aFileAgainstItselfIsIdenticalWithoutOffsetAndEveryBandAtZero() {
        // Attached before the run starts, so that the first progress signals are counted too.
        QSignalSpy progress(model.get(), &ComparisonViewModel::progressChanged);
        compareToEnd("piece.wav", "piece.wav");
        QCOMPARE(model->phaseKind(), ComparisonViewModel::PhaseKind::ready);
        QVERIFY(model->isActive());
        QVERIFY(model->isIdentical());
        QVERIFY(model->isAligned());
        QVERIFY(model->summaryLine().startsWith("Idénticos: mismas muestras"));
        QCOMPARE(model->offsetLine(), QString("Sin desfase"));
        QCOMPARE(model->progress(), 1.0);
        // A lower bound, as the number of progress steps is no part of what is promised.
        QVERIFY(progress.count() >= 2);
        const QVariantList bands = model->bands();
        QCOMPARE(bands.size(), 6);
        for (const QVariant& band : bands) {
            // A band above the common band has a text instead of a level, so both are accepted
            // here.
            const QString value = band.toMap().value("value").toString();
            QVERIFY2(value == "0 dB" || value == "fuera de la banda común", qPrintable(value));
        }
        for (ComparisonPane pane : {ComparisonPane::first, ComparisonPane::second, ComparisonPane::difference}) {
            QVERIFY(model->store(pane));
            const auto [start, end] = model->timeline().timeSpan(pane);
            // QCOMPARE's tolerance for doubles is relative and gives no room at zero: the start
            // must be exactly 0.0, while the end may be off by rounding.
            QCOMPARE(start, 0.0);
            QVERIFY(std::abs(end - 1.0) < 1e-9);
        }
        QVERIFY(model->store(ComparisonPane::first)->spectrogram().isComplete());
        QVERIFY(model->firstVerdict().hasReport());
        QVERIFY(model->secondVerdict().hasReport());
        QCOMPARE(model->firstTitle(), QString("A · piece.wav"));
        QCOMPARE(model->secondTitle(), QString("B · piece.wav"));
    }

    void aDelayedCopyLinesUpByItsDelayOnTheSharedAxis() {
        compareToEnd("piece.wav", "delayed.wav");
        QCOMPARE(model->phaseKind(), ComparisonViewModel::PhaseKind::ready);
        QVERIFY(model->isAligned());
        QVERIFY(!model->isIdentical());
        // The delay is found to the exact frame, not just to the rounded seconds of the text.
        QCOMPARE(model->measured()->result.alignment.offsetFrames, delay);
        QVERIFY2(model->offsetLine().startsWith("B empieza ") && model->offsetLine().endsWith(" (0.028 s) más tarde"),
                 qPrintable(model->offsetLine()));
        // B starts on the axis, A a delay later; both end together.
        const ComparisonTimeline& timeline = model->timeline();
        // The axis counts in A's clock. B starts 1234 frames before A's zero, so the axis starts
        // at about -0.028 s.
        QCOMPARE(timeline.axisStart(), -double(delay) / rate);
        const auto [firstStart, firstEnd] = timeline.timeSpan(ComparisonPane::first);
        const auto [secondStart, secondEnd] = timeline.timeSpan(ComparisonPane::second);
        QCOMPARE(secondStart, 0.0);
        QVERIFY(firstStart > 0.0);
        // Spans are fractions of the axis, so the start times the axis duration gives seconds.
        // With A's 6 s the axis lasts about 6.028 s and A starts at about 0.0046 of it.
        QVERIFY(std::abs(firstStart * timeline.axisDuration() - double(delay) / rate) < 1e-9);
        QVERIFY(std::abs(firstEnd - 1.0) < 1e-6);
        QVERIFY(std::abs(secondEnd - 1.0) < 1e-6);
        // The difference covers A's stretch, all of which B shares.
        const auto [differenceStart, differenceEnd] = timeline.timeSpan(ComparisonPane::difference);
        QVERIFY(std::abs(differenceStart - firstStart) < 1e-9);
        QVERIFY(std::abs(differenceEnd - 1.0) < 1e-6);
        // Levels are compared after alignment: the copy holds the same sound, so no band may
        // differ although the files do not start together.
        for (const QVariant& band : model->bands()) {
            const QString value = band.toMap().value("value").toString();
            QVERIFY2(value == "0 dB" || value == "fuera de la banda común", qPrintable(value));
        }
    }

    void thePosterRequestFollowsTheViewShown() {
        compareToEnd("piece.wav", "delayed.wav");
        std::optional<SpectrogramExportRequest> request = model->exportRequest();
        QVERIFY(request && request->comparison);
        QCOMPARE(request->info.fileName(), std::string("piece.wav"));
        QCOMPARE(request->comparison->secondInfo.fileName(), std::string("delayed.wav"));
        // The poster takes B's place from the timeline on screen, so both show the same alignment.
        QCOMPARE(request->comparison->secondSpan, model->timeline().timeSpan(ComparisonPane::second));
        QVERIFY(!request->comparison->showsDifference);
        QCOMPARE(request->comparison->summary, model->summaryLine());
        model->setShowsDifference(true);
        // Asks for a new request, since the one held above is a copy made before the switch.
        QVERIFY(model->exportRequest()->comparison->showsDifference);
    }

    void unrelatedPiecesAreNotAligned() {
        compareToEnd("piece.wav", "other.wav");
        // Finding no alignment is a result and not a failure: the phase is still `ready`, and the
        // offset line falls back to the text for no offset.
        QCOMPARE(model->phaseKind(), ComparisonViewModel::PhaseKind::ready);
        QVERIFY(!model->isAligned());
        QVERIFY(model->alignmentLine().startsWith("No alineados"));
        QCOMPARE(model->offsetLine(), QString("Sin desfase"));
    }

    void differentRatesCompareOverTheCommonBand() {
        compareToEnd("piece.wav", "piece-32k.wav");
        QCOMPARE(model->phaseKind(), ComparisonViewModel::PhaseKind::ready);
        // The common band ends at the lower of the two Nyquist frequencies: 32000 / 2 = 16000 Hz
        // against 44100 / 2 = 22050 Hz.
        QCOMPARE(model->commonBandLine(), QString("Banda común hasta 16.0 kHz (frecuencias de muestreo distintas)"));
        const ComparisonTimeline& timeline = model->timeline();
        QCOMPARE(timeline.nyquist(ComparisonPane::first), 22050.0);
        QCOMPARE(timeline.nyquist(ComparisonPane::second), 16000.0);
        // The stacked pictures need an axis up to the higher Nyquist frequency, while a difference
        // exists only where both files have content.
        QCOMPARE(timeline.axisNyquist(false), 22050.0);
        QCOMPARE(timeline.axisNyquist(true), 16000.0);
        const QVariantList bands = model->bands();
        // The last band of the list lies above 16 kHz, so it has no level to show.
        QCOMPARE(bands.last().toMap().value("value").toString(), QString("fuera de la banda común"));
    }

    void cancellingDropsTheRunAndClosingLeavesTheComparison() {
        model->compare(path("piece.wav"), path("delayed.wav"));
        QVERIFY(model->isComparing());
        model->cancel();
        // The phase changes inside cancel(), without waiting for the run to stop.
        QCOMPARE(model->phaseKind(), ComparisonViewModel::PhaseKind::cancelled);
        QCOMPARE(model->noticeText(), QString("Comparación cancelada"));
        // Lets the event loop turn, so that anything the dropped run still delivers would arrive
        // now; the model must not take it as a result.
        QTest::qWait(200);
        QVERIFY(!model->hasResult());
        // Cancelling leaves the session open with its notice; only close() ends it.
        QVERIFY(model->isActive());
        model->close();
        QVERIFY(!model->isActive());
    }

    void aNewComparisonReplacesTheShownOne() {
        // Starts from an identical pair, so that isIdentical() turning false proves the second
        // result has replaced the first.
        compareToEnd("piece.wav", "piece.wav");
        model->compare(path("piece.wav"), path("other.wav"));
        // The earlier result is gone at once, not shown under the new files' names.
        QVERIFY(!model->hasResult());
        QVERIFY(!model->store(ComparisonPane::first));
        QTRY_VERIFY_WITH_TIMEOUT(model->hasResult(), 60000);
        QVERIFY(!model->isIdentical());
    }

    void aNewTransformSizeComparesTheFilesAgain() {
        compareToEnd("piece.wav", "delayed.wav");
        // Read before the change, because the stores are dropped as soon as the new run starts.
        const int64_t bins = model->store(ComparisonPane::first)->spectrogram().layout.binCount;
        display->stepFFTSize(true);
        QVERIFY(!model->hasResult());
        QTRY_VERIFY_WITH_TIMEOUT(model->hasResult(), 60000);
        QCOMPARE(model->phaseKind(), ComparisonViewModel::PhaseKind::ready);
        QVERIFY(model->isActive());
        // A transform of N samples gives N / 2 + 1 bins, so doubling N turns b bins into 2b - 1:
        // 1025 for 2048 samples become 2049 for 4096.
        QCOMPARE(model->store(ComparisonPane::first)->spectrogram().layout.binCount, bins * 2 - 1);
        QCOMPARE(model->secondTitle(), QString("B · delayed.wav"));
        // Closed, it stays closed whatever the settings do.
        model->close();
        display->stepFFTSize(false);
        QVERIFY(!model->isActive());
        // Still the phase of the last run: had the change started another comparison, this would
        // be `comparing`.
        QCOMPARE(model->phaseKind(), ComparisonViewModel::PhaseKind::ready);
    }

    void comparingWithAChosenFileUsesTheDialogsChoice() {
        // No choice stands for a dismissed dialog: nothing starts, yet the dialog was opened with
        // its list of extensions.
        picker->audioChoice = std::nullopt;
        model->chooseAndCompare(path("piece.wav"));
        QVERIFY(!model->isActive());
        QVERIFY(picker->offeredExtensions.contains("wav"));
        picker->audioChoice = path("delayed.wav");
        model->chooseAndCompare(path("piece.wav"));
        QVERIFY(model->isActive());
        // The title is there as soon as the run starts, before there is a result.
        QCOMPARE(model->secondTitle(), QString("B · delayed.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(model->hasResult(), 60000);
    }

    void aMissingFileFailsNamingBothFiles() {
        compareToEnd("piece.wav", "missing.wav");
        QCOMPARE(model->phaseKind(), ComparisonViewModel::PhaseKind::failed);
        // Only the start is compared, as the cause after the colon comes from the decoding side.
        QVERIFY(model->errorMessage().startsWith("No se pudo comparar «piece.wav» con «missing.wav»: "));
        QVERIFY(!model->hasResult());
    }
};

// No window or font is needed here, only the event loop that the waiting macros turn.
QTEST_GUILESS_MAIN(ComparisonViewModelTests)
#include "ComparisonViewModelTests.moc"
