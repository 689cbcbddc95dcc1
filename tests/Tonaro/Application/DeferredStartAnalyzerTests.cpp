#include "Tonaro/Application/DeferredStartAnalyzer.h"

#include "support/ScriptedAudioAnalyzer.h"

#include <QTest>

using namespace tonaro;
using namespace tonaro::testing;

namespace {

AudioFileInfo infoFor(const char* name) {
    AudioFileInfo info;
    info.path = name;
    info.codecName = "flac";
    return info;
}

// Every event of the stream until its end, then how it ended.
struct Drained {
    std::vector<AnalysisEvent> events;
    std::optional<TonaroError> error;
    bool cancelled = false;
};

Drained drain(EventStream<AnalysisEvent>& stream) {
    Drained drained;
    try {
        while (std::optional<AnalysisEvent> event = stream.next())
            drained.events.push_back(std::move(*event));
    } catch (const TonaroError& error) {
        drained.error = error;
    } catch (const AnalysisCancelled&) {
        drained.cancelled = true;
    }
    return drained;
}

} // namespace

// Analyses asked for before the first frame wait without touching the engine, then run on it unchanged.
class DeferredStartAnalyzerTests : public QObject {
    Q_OBJECT

  private slots:
    void heldAnalysesStartOnReleaseAndPassEverythingOn() {
        auto scripted = std::make_shared<ScriptedAudioAnalyzer>();
        DeferredStartAnalyzer analyzer(scripted);
        QCOMPARE(analyzer.supportedFileExtensions(), scripted->extensions);

        EventStream<AnalysisEvent> first = analyzer.analyze("/music/a.flac", {});
        EventStream<AnalysisEvent> second = analyzer.analyze("/music/b.flac", {});
        QTest::qWait(50);
        QVERIFY(scripted->recordedCalls().empty());
        QVERIFY(!first.tryNext());
        QVERIFY(!first.isEnded());

        analyzer.release();
        QVERIFY(analyzer.isReleased());
        QTRY_COMPARE(scripted->recordedCalls().size(), size_t(2));
        // Each stream forwards its own run: events in order, then the run's own ending.
        auto runFor = [&](const char* file) {
            for (const auto& call : scripted->recordedCalls())
                if (call.file == file)
                    return call.run;
            return std::shared_ptr<ScriptedAnalysisRun>();
        };
        runFor("/music/a.flac")->push(infoFor("a.flac"));
        runFor("/music/a.flac")->push(AnalysisProgress{0.5});
        runFor("/music/a.flac")->finish();
        runFor("/music/b.flac")->push(AnalysisProgress{0.25});
        runFor("/music/b.flac")->fail(TonaroError::decodingFailed("cut short"));

        const Drained a = drain(first);
        QCOMPARE(a.events, (std::vector<AnalysisEvent>{infoFor("a.flac"), AnalysisProgress{0.5}}));
        QVERIFY(!a.error && !a.cancelled);
        const Drained b = drain(second);
        QCOMPARE(b.events, (std::vector<AnalysisEvent>{AnalysisProgress{0.25}}));
        QCOMPARE(b.error, std::optional(TonaroError::decodingFailed("cut short")));

        // Once released, a request goes straight to the wrapped analyzer.
        EventStream<AnalysisEvent> later = analyzer.analyze("/music/c.flac", {});
        QCOMPARE(scripted->calls.size(), size_t(3));
        scripted->calls.back().run->finish();
        QVERIFY(drain(later).events.empty());
    }

    void droppingAHeldOrForwardingStreamCancelsIt() {
        auto scripted = std::make_shared<ScriptedAudioAnalyzer>();
        DeferredStartAnalyzer analyzer(scripted);

        // Given up while held: it ends cancelled and the engine never hears of it.
        EventStream<AnalysisEvent> held = analyzer.analyze("/music/held.flac", {});
        held.cancel();
        QVERIFY(drain(held).cancelled);
        analyzer.release();
        QTest::qWait(50);
        QVERIFY(scripted->recordedCalls().empty());

        // Given up while forwarding: the wrapped run is cancelled too and the destructor waits for it.
        DeferredStartAnalyzer second(scripted);
        std::shared_ptr<ScriptedAnalysisRun> run;
        {
            EventStream<AnalysisEvent> stream = second.analyze("/music/running.flac", {});
            second.release();
            QTRY_COMPARE(scripted->recordedCalls().size(), size_t(1));
            run = scripted->recordedCalls().back().run;
            run->push(AnalysisProgress{0.1});
            // The macro evaluates its expression once more at the end: keep what was taken.
            bool received = false;
            QTRY_VERIFY((received = received || stream.tryNext().has_value()));
        }
        QVERIFY(run->wasCancelled());
    }
};

QTEST_GUILESS_MAIN(DeferredStartAnalyzerTests)
#include "DeferredStartAnalyzerTests.moc"
