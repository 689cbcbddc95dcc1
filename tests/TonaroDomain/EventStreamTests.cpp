/*
 * Tests a stream that runs a function on a worker thread and hands its events to the consumer
 * through a channel. next() waits for an event or the end, while tryNext() returns at once. The
 * work ends by returning, throwing or noticing cancellation, and next() reports these as nullopt,
 * a TonaroError or AnalysisCancelled.
 */
#include "TonaroDomain/EventStream.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>

using namespace tonaro;

TEST(EventStreamTests, DeliversEventsInOrderThenEnds) {
    auto stream = EventStream<int>::launch([](EventChannel<int>& channel) {
        for (int i = 0; i < 1000; ++i)
            channel.push(i);
    });
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(stream.next(), i);
    // Past the last event next() returns nullopt instead of waiting, and work that simply returns
    // counts as ended but not as cancelled.
    EXPECT_EQ(stream.next(), std::nullopt);
    EXPECT_TRUE(stream.isEnded());
    EXPECT_FALSE(stream.wasCancelled());
}

TEST(EventStreamTests, AnErrorEndsTheStreamAfterTheEventsAlreadySent) {
    auto stream = EventStream<int>::launch([](EventChannel<int>& channel) {
        channel.push(1);
        throw TonaroError::decodingFailed("roto");
    });
    // The event pushed before the throw is still delivered; the error queues behind it and comes
    // out of the second call.
    EXPECT_EQ(stream.next(), 1);
    try {
        (void)stream.next();
        FAIL() << "the stream must end with the error";
    } catch (const TonaroError& error) {
        EXPECT_EQ(error, TonaroError::decodingFailed("roto"));
    }
    // The error stays readable after next() has thrown it.
    EXPECT_EQ(stream.error(), TonaroError::decodingFailed("roto"));
}

TEST(EventStreamTests, OtherExceptionsBecomeAnalysisFailed) {
    // An exception of another type is wrapped as analysisFailed, with its what() text kept as the
    // payload.
    auto stream = EventStream<int>::launch([](EventChannel<int>&) { throw std::runtime_error("sin memoria"); });
    EXPECT_THROW((void)stream.next(), TonaroError);
    EXPECT_EQ(stream.error(), TonaroError::analysisFailed("sin memoria"));
}

TEST(EventStreamTests, DroppingTheStreamCancelsTheWork) {
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    {
        auto stream = EventStream<int>::launch([stopped](EventChannel<int>& channel) {
            // Cancellation is cooperative: work that never asked the channel would keep the
            // destructor waiting forever.
            while (!channel.isCancelled()) {
                channel.push(0);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            stopped->store(true);
        });
        // Taking one event proves that the worker is running before the stream is dropped.
        EXPECT_EQ(stream.next(), 0);
    }
    // The destructor waited for the worker, which saw the cancellation.
    EXPECT_TRUE(stopped->load());
}

TEST(EventStreamTests, CancelEndsAsCancelled) {
    auto stream = EventStream<int>::launch([](EventChannel<int>& channel) {
        while (true) {
            // This call throws once the stream is cancelled, which is the only way out of the
            // loop.
            channel.checkCancellation();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    stream.cancel();
    // A cancelled run throws rather than returning nullopt, so the consumer cannot take it for a
    // finished one.
    EXPECT_THROW((void)stream.next(), AnalysisCancelled);
    EXPECT_TRUE(stream.wasCancelled());
}

TEST(EventStreamTests, NotifierFiresForWaitingEventsAndForTheEnd) {
    // Both atomics are declared before the stream, so they are destroyed after it and outlive the
    // worker that refers to them.
    std::atomic<int> notifications{0};
    std::atomic<bool> release{false};
    auto stream = EventStream<int>::launch([&](EventChannel<int>& channel) {
        channel.push(7);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Whether the event arrives before or after the notifier is set, the notifier learns of it.
    stream.setNotifier([&] { ++notifications; });
    while (notifications.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(notifications.load(), 1);
    EXPECT_EQ(stream.tryNext(), 7);
    // The worker is still held back by release, so nullopt here means that nothing is waiting, not
    // that the stream has ended.
    EXPECT_EQ(stream.tryNext(), std::nullopt);
    // The worker pushes nothing more, so a rise above this count can only come from the end of the
    // stream.
    int before = notifications.load();
    release.store(true);
    while (!stream.isEnded())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(notifications.load(), before);
}
