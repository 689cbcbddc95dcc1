/*
 * Checks how the clock maps a count of played output frames back to a source frame, through
 * stretches appended in the order they were written.
 */
#include "TonaroPlayback/PlaybackClock.h"

#include <gtest/gtest.h>

using tonaro::PlaybackClock;

TEST(PlaybackClock, HeardFrameFollowsWhatWasPlayedNotWhatWasWritten) {
    PlaybackClock clock(0.5); // a 22 050 Hz file played at 44 100 Hz
    clock.reset(1000.0);
    EXPECT_DOUBLE_EQ(clock.sourceFrameAt(0), 1000.0) << "nothing written yet: the origin";
    clock.append(1000.0, 400);
    // 400 output frames at 0.5 cover 200 source frames, so 1200 is where the first stretch ended;
    // played frame 500 is then 1000 + 250.
    clock.append(1200.0, 400); // continues the first stretch
    EXPECT_EQ(clock.written(), 800);
    EXPECT_DOUBLE_EQ(clock.sourceFrameAt(0), 1000.0);
    EXPECT_DOUBLE_EQ(clock.sourceFrameAt(500), 1250.0);
    EXPECT_DOUBLE_EQ(clock.sourceFrameAt(5000), 1400.0) << "beyond what was written it waits at the end";
}

TEST(PlaybackClock, SeeksAndLoopWrapsStartNewStretches) {
    struct Case {
        int64_t played;
        double heard;
    };
    PlaybackClock clock(1.0);
    clock.reset(0.0);
    clock.append(0.0, 100);     // 0 … 99
    clock.append(5000.0, 50);   // a seek to 5000
    clock.append(5050.0, 50);   // plays on
    clock.append(3000.0, 100);  // the loop's end reached: back to its start
    for (const Case& c : {Case{0, 0.0}, Case{99, 99.0}, Case{100, 5000.0}, Case{180, 5080.0}, Case{200, 3000.0},
                          Case{250, 3050.0}}) {
        EXPECT_DOUBLE_EQ(clock.sourceFrameAt(c.played), c.heard) << "played " << c.played;
    }
    // Frame 210 lies inside the last stretch, which began at 200; its start must survive for 250
    // to map to 3000 + 50.
    clock.discardBefore(210);
    EXPECT_DOUBLE_EQ(clock.sourceFrameAt(250), 3050.0) << "forgetting the past keeps the present";
    clock.reset(42.0);
    EXPECT_EQ(clock.written(), 0);
    EXPECT_DOUBLE_EQ(clock.sourceFrameAt(10), 42.0);
}
