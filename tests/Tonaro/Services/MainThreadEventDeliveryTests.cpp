/*
 * Runs small worker streams through a delivery and checks what its callback receives on the main
 * thread. A worker pushes integers into a channel; the callback gets a generation number, drains
 * events with tryNext(generation) and then asks takeEnd(generation) whether the run has finished.
 * That number ties a call to one run, so a run that was stopped or replaced yields nothing more.
 * Callbacks need the main thread's event loop, which turns only inside the QTRY macros, qWait and
 * processEvents; between those, the tests can arrange the state of the worker undisturbed.
 */
#include "Tonaro/Services/MainThreadEventDelivery.h"

#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <numeric>

using namespace tonaro;

namespace {

using Delivery = MainThreadEventDelivery<int>;
using Stream = EventStream<int>;

// A latch opened by the test; a worker waits at it whatever its cancellation says.
struct Latch {
    // Atomic because the test thread sets it while a worker thread is reading it.
    std::atomic<bool> open{false};
    void wait() const {
        // Polls once a millisecond and looks at nothing but the flag, which lets a test keep a
        // worker busy even after its run was cancelled or stopped.
        while (!open.load())
            QThread::msleep(1);
    }
};

// The values are copied into the worker's function, because the worker may still be running after
// this call has returned. The stream ends normally once the last value is pushed.
Stream pushing(std::vector<int> values) {
    return Stream::launch([values](EventChannel<int>& channel) {
        for (int value : values)
            channel.push(value);
    });
}

} // namespace

class MainThreadEventDeliveryTests : public QObject {
    Q_OBJECT

  private slots:
    void deliversEveryEventInOrderOnTheMainThread() {
        Delivery delivery;
        std::vector<int> received;
        // Combined with && in every call, so a single call on another thread leaves it false for
        // good.
        bool onMainThread = true;
        std::optional<Delivery::End> end;
        const int64_t generation = delivery.start(pushing({1, 2, 3, 4, 5}), [&](int64_t news) {
            onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            // Events are drained before the end is asked for, so nothing pushed before the end is
            // left behind when the end is taken.
            while (auto event = delivery.tryNext(news))
                received.push_back(*event);
            if (auto ended = delivery.takeEnd(news))
                end = ended;
        });
        // Generation numbers of a new delivery start at 1.
        QCOMPARE(generation, int64_t(1));
        QTRY_VERIFY(end.has_value());
        QCOMPARE(received, (std::vector<int>{1, 2, 3, 4, 5}));
        QVERIFY(onMainThread);
        QVERIFY(!end->error && !end->wasCancelled);
        QVERIFY(!delivery.isRunning());
    }

    // Events pushed while a call waits in the queue are announced by that call: one call takes them all, and
    // what comes after it is announced again.
    void newsWhileACallWaitsIsTakenByThatCall() {
        // Latch and flag are shared pointers because the worker's function keeps its own copies,
        // independent of the lifetime of this test's locals.
        auto latch = std::make_shared<Latch>();
        auto halfPushed = std::make_shared<std::atomic<bool>>(false);
        // A failed check returns early: the worker must not wait at the latch while the delivery joins it.
        const auto openAtExit = qScopeGuard([latch] { latch->open = true; });
        Delivery delivery;
        std::vector<int> received;
        int calls = 0;
        bool ended = false;
        delivery.start(Stream::launch([latch, halfPushed](EventChannel<int>& channel) {
                           for (int value = 0; value < 500; ++value) {
                               // The pause comes before value 250 is pushed, so values 0 to 249,
                               // exactly 250 events, are in the channel when halfPushed turns
                               // true.
                               if (value == 250) {
                                   halfPushed->store(true);
                                   latch->wait();
                               }
                               channel.push(value);
                           }
                       }),
                       [&](int64_t news) {
                           ++calls;
                           while (auto event = delivery.tryNext(news))
                               received.push_back(*event);
                           if (delivery.takeEnd(news))
                               ended = true;
                       });
        // The first half is pushed while this thread runs no event loop.
        while (!halfPushed->load())
            QThread::msleep(1);
        // The event loop first turns here. All 250 events are already queued, so the one pending
        // call takes them in its drain loop and calls stays at 1.
        QTRY_COMPARE(received.size(), size_t(250));
        QCOMPARE(calls, 1);
        latch->open = true;
        QTRY_VERIFY(ended);
        // iota fills in 0 to 499, so a lost, repeated or swapped event on either side of the pause
        // makes the comparison fail.
        std::vector<int> expected(500);
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(received, expected);
    }

    void endTellsHowTheWorkEnded_data() {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("failed") << true << false;
        QTest::newRow("cancelled") << false << true;
    }
    void endTellsHowTheWorkEnded() {
        QFETCH(bool, fails);
        QFETCH(bool, cancelled);
        auto latch = std::make_shared<Latch>();
        Delivery delivery;
        std::optional<Delivery::End> end;
        delivery.start(Stream::launch([latch, fails](EventChannel<int>& channel) {
                           // Holds the worker until the test has had its chance to cancel, so the
                           // cancelled row does not depend on which thread is faster.
                           latch->wait();
                           if (fails)
                               throw TonaroError::analysisFailed("sin memoria");
                           // In the cancelled row the request was made before the latch opened, so
                           // the worker ends at this point. The failed row has already left
                           // through the exception above.
                           channel.checkCancellation();
                       }),
                       [&](int64_t news) {
                           // The body is empty because these workers push no events; the loop
                           // keeps the order of draining first and taking the end second.
                           while (delivery.tryNext(news)) {
                           }
                           if (auto ended = delivery.takeEnd(news))
                               end = ended;
                       });
        // A cancelled run still reports its end to the callback, unlike a run ended with stop(),
        // which the next test shows to be silent.
        if (cancelled)
            delivery.cancel();
        latch->open = true;
        QTRY_VERIFY(end.has_value());
        QCOMPARE(end->wasCancelled, cancelled);
        // A cancellation is not reported as an error: the two rows expect exactly one of
        // wasCancelled and error each.
        QCOMPARE(end->error.has_value(), fails);
    }

    // A worker slow to notice the stop neither holds up the main thread nor reaches the caller afterwards,
    // and the next run is delivered as usual.
    void stoppedRunIsNotWaitedForAndDeliversNothing() {
        auto latch = std::make_shared<Latch>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        Delivery delivery;
        std::vector<int64_t> news;
        const int64_t first = delivery.start(Stream::launch([latch, done](EventChannel<int>& channel) {
                                                 // One event goes out before the latch and one after
                                                 // it, so there is news from before stop() as well as
                                                 // news from a worker that carries on after it.
                                                 channel.push(1);
                                                 latch->wait();
                                                 channel.push(2);
                                                 *done = true;
                                             }),
                                             [&](int64_t generation) {
                                                 news.push_back(generation);
                                                 while (delivery.tryNext(generation)) {
                                                 }
                                             });
        // The latch is still closed here, so a stop() that joined the worker would hang the test.
        delivery.stop();
        QVERIFY(!done->load()); // stop() returned while the worker was still busy
        QVERIFY(!delivery.isRunning());
        // The number of the stopped run is no longer current, so nothing can be taken with it even
        // though the worker may already have pushed its 1.
        QVERIFY(!delivery.tryNext(first));

        std::vector<int> received;
        const int64_t second = delivery.start(pushing({7}), [&](int64_t generation) {
            // Both callbacks write to the same list, which lets the loop at the end detect a late
            // call for the first run.
            news.push_back(generation);
            while (auto event = delivery.tryNext(generation))
                received.push_back(*event);
        });
        // The old worker is released only after the second run has started, so its push of 2
        // happens while another run is current.
        latch->open = true;
        QTRY_VERIFY(done->load());
        QTRY_COMPARE(received, std::vector<int>{7});
        // Leaves the event loop running a little longer, so that a stray call from the old run
        // would have time to arrive.
        QTest::qWait(20);
        // stop() uses up no number: if the first run is 1, the second is 2, and every entry in
        // news must then be 2.
        QCOMPARE(second, first + 1);
        for (int64_t generation : news)
            QCOMPARE(generation, second);
    }

    // onNews may start another run; the run it was called for then yields nothing more.
    void startingARunFromOnNewsSupersedesTheCaller() {
        Delivery delivery;
        std::vector<int> received;
        int calls = 0;
        delivery.start(pushing({1, 2, 3}), [&](int64_t generation) {
            ++calls;
            auto event = delivery.tryNext(generation);
            // Inside a lambda, a failing QVERIFY returns from the lambda only, not from the test
            // function.
            QVERIFY(event.has_value());
            received.push_back(*event);
            // The new run has an empty callback of its own, so calls goes on counting the first
            // run alone.
            delivery.start(pushing({}), [](int64_t) {});
            // The number became outdated with the start() above. Of 1, 2 and 3 only the 1 was
            // taken; 2 and 3 are not handed out.
            QVERIFY(!delivery.tryNext(generation));
        });
        QTRY_COMPARE(calls, 1);
        QTest::qWait(20);
        QCOMPARE(calls, 1);
        QCOMPARE(received, std::vector<int>{1});
    }

    // Calls still posted when the delivery goes are dropped with it.
    void destroyedDeliveryDropsPostedCalls() {
        int calls = 0;
        {
            Delivery delivery;
            delivery.start(pushing({1, 2, 3}), [&](int64_t) { ++calls; });
            // Gives the worker time to push its values and post its news. msleep runs no event
            // loop, so a posted call is still waiting when the delivery is destroyed at the end of
            // this block.
            QThread::msleep(20);
        }
        // Would run a call that had outlived the delivery, and calls would no longer be 0.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
    }
};

QTEST_GUILESS_MAIN(MainThreadEventDeliveryTests)
#include "MainThreadEventDeliveryTests.moc"
