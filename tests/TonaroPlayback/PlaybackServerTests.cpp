// Playback through a real PulseAudio server: what the null sink's monitor recorded is compared with where
// the player said the playhead was at that moment.
#include "TonaroPlayback/AudioPlayer.h"

#include "MonitorRecording.h"
#include "PulseServer.h"
#include "SignalProbe.h"
#include "support/TemporaryDirectory.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <thread>

using namespace tonaro;
using tonaro::testing::MonitorRecording;

namespace {

constexpr int fileRate = 48000; // the server runs at 44 100 Hz, so every case also resamples
constexpr double tolerance = 0.05; // seconds between what is heard and where the playhead says it is
// The largest step between neighbouring recorded samples that the 1 kHz tone (amplitude 0.5) makes at
// 44 100 Hz is 0.071; a sound cut or started without a fade steps by up to 0.5.
constexpr float clickFreeStep = 0.1f;

float sine(double hz, int64_t frame, double amplitude = 0.5) {
    return static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(frame) / fileRate));
}

class PlaybackServer : public ::testing::Test {
protected:
    struct Sample {
        MonitorRecording::Clock::time_point at;
        double position;
        PlaybackState state;
    };

    tonaro::testing::PulseServer server;
    int argc = 1;
    char name[16] = "playback-tests";
    char* argv[1] = {name};
    QCoreApplication application{argc, argv};
    tonaro::testing::TemporaryDirectory files;
    std::unique_ptr<MonitorRecording> recording;
    std::unique_ptr<AudioPlayer> player = std::make_unique<AudioPlayer>();
    std::vector<Sample> trace;
    std::vector<QString> notices;

    void SetUp() override {
        QObject::connect(player.get(), &AudioPlayer::failed, [this](const QString& text) {
            notices.push_back(text);
        });
        recording = std::make_unique<MonitorRecording>(tonaro::testing::PulseServer::sinkName(), files / "monitor.raw");
        ASSERT_TRUE(recording->waitUntilRunning()) << "the monitor never delivered";
    }

    // A 5 s mono file: silence with a 1 kHz tone from 2.0 s to 3.0 s.
    std::filesystem::path toneFile() {
        const auto path = files / "tone.wav";
        tonaro::testing::writeFloatWave(path, fileRate, 1, 5 * fileRate, [](int64_t frame, int) {
            return frame >= 2 * fileRate && frame < 3 * fileRate ? sine(1000, frame) : 0.0f;
        });
        return path;
    }

    // Lets the player work, noting where it says it is, until `done` or the time limit (a hang, not a
    // measurement).
    bool runUntil(const std::function<bool()>& done, double limitSeconds = 15.0) {
        const auto limit = MonitorRecording::Clock::now() + std::chrono::milliseconds(static_cast<int>(limitSeconds * 1000));
        while (MonitorRecording::Clock::now() < limit) {
            QCoreApplication::processEvents();
            trace.push_back({MonitorRecording::Clock::now(), player->position(), player->state()});
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool runUntilPosition(double seconds) {
        return runUntil([&] { return player->position() >= seconds; });
    }
    bool runUntilState(PlaybackState state) {
        return runUntil([&] { return player->state() == state; });
    }

    // How far (in seconds) the sound at recorded frame `frame` came after the moment the playhead said
    // `target` (nearest to it, as the playhead may pass `target` many times in a loop): each report of the
    // playhead just past `target` is moved back by how far past it was. Large when it never said so.
    double lagBehindPlayhead(int64_t frame, double target) const {
        const double heard = static_cast<double>(frame) / recording->rate();
        double best = 1e9;
        for (const Sample& sample : trace) {
            const double past = sample.position - target;
            if (sample.state != PlaybackState::playing || past < 0.0 || past > 0.15)
                continue;
            const double said = recording->frameAt(sample.at) / recording->rate() - past;
            if (std::abs(heard - said) < std::abs(best))
                best = heard - said;
        }
        return best;
    }
    // The recorded frame that played at the moment of trace sample `index`.
    int64_t recordedFrameOf(const Sample& sample) const {
        return static_cast<int64_t>(recording->frameAt(sample.at));
    }

    tonaro::testing::ToneRuns runsOf(const std::vector<float>& recorded, double hz) const {
        return tonaro::testing::toneRuns(recorded, hz, recording->rate(), recording->rate() / 200, 0.2);
    }
};

} // namespace

TEST_F(PlaybackServer, TheToneIsHeardWhereThePlayheadSaysItIs) {
    player->open(toneFile(), 0);
    player->play();
    ASSERT_TRUE(runUntilPosition(3.3));
    const auto recorded = recording->stop();
    const auto runs = runsOf(recorded, 1000);
    ASSERT_EQ(runs.onsets.size(), 1u);
    ASSERT_EQ(runs.offsets.size(), 1u);
    EXPECT_NEAR(lagBehindPlayhead(runs.onsets[0], 2.0), 0.0, tolerance);
    EXPECT_NEAR(lagBehindPlayhead(runs.offsets[0], 3.0), 0.0, tolerance);
    EXPECT_NEAR(static_cast<double>(runs.offsets[0] - runs.onsets[0]) / recording->rate(), 1.0, 0.02);
    EXPECT_TRUE(notices.empty());
}

TEST_F(PlaybackServer, ASeekMovesWhatIsHeardWithThePlayhead) {
    player->open(toneFile(), 0);
    player->play();
    ASSERT_TRUE(runUntilPosition(0.4));
    player->seek(1.7); // the tone 0.3 s later
    ASSERT_TRUE(runUntilPosition(3.2));
    player->seek(2.50025); // straight into the tone, at its crest: without a fade that would click
    ASSERT_TRUE(runUntil([&] { return player->position() >= 2.5 && player->position() < 2.6; }));
    ASSERT_TRUE(runUntilPosition(3.2));
    const auto recorded = recording->stop();
    const auto runs = runsOf(recorded, 1000);
    ASSERT_EQ(runs.onsets.size(), 2u);
    ASSERT_EQ(runs.offsets.size(), 2u);
    EXPECT_NEAR(lagBehindPlayhead(runs.onsets[0], 2.0), 0.0, tolerance);
    EXPECT_NEAR(lagBehindPlayhead(runs.offsets[0], 3.0), 0.0, tolerance);
    EXPECT_NEAR(lagBehindPlayhead(runs.onsets[1], 2.5), 0.0, tolerance);
    EXPECT_NEAR(lagBehindPlayhead(runs.offsets[1], 3.0), 0.0, tolerance);
    EXPECT_LT(static_cast<double>(runs.offsets[0] - runs.onsets[0]) / recording->rate(), 1.05);
    EXPECT_LT(tonaro::testing::largestStep(recorded), clickFreeStep) << "a click at a seek";
}

TEST_F(PlaybackServer, ALoopRepeatsItsPassageAndThePlayheadWrapsWithIt) {
    player->open(toneFile(), 0);
    // 0.2 s of silence, then 0.4 s of tone, again and again; the end cuts the tone at its crest.
    player->setLoop(std::pair{1.8, 2.40025});
    player->seek(1.8);
    player->play();
    int wraps = 0;
    double previous = 0.0;
    ASSERT_TRUE(runUntil([&] {
        const double now = player->position();
        if (now < previous - 0.3)
            ++wraps;
        previous = now;
        return wraps >= 3;
    }));
    ASSERT_TRUE(runUntilPosition(2.2));
    const auto recorded = recording->stop();
    const auto runs = runsOf(recorded, 1000);
    ASSERT_GE(runs.onsets.size(), 4u);
    for (int64_t onset : runs.onsets)
        EXPECT_NEAR(lagBehindPlayhead(onset, 2.0), 0.0, tolerance);
    for (size_t i = 1; i < runs.onsets.size(); ++i)
        EXPECT_NEAR(static_cast<double>(runs.onsets[i] - runs.onsets[i - 1]) / recording->rate(), 0.6, 0.02);
    // The tone stops at each wrap, where the playhead jumps back.
    for (int64_t offset : runs.offsets)
        EXPECT_NEAR(lagBehindPlayhead(offset, 1.8), 0.0, tolerance);
    EXPECT_LT(tonaro::testing::largestStep(recorded), clickFreeStep) << "a click at a wrap";
}

TEST_F(PlaybackServer, TheVisibleBandAloneIsHeard) {
    const auto path = files / "two-tones.wav";
    tonaro::testing::writeFloatWave(path, fileRate, 1, 4 * fileRate, [](int64_t frame, int) {
        return sine(2000, frame, 0.3) + sine(17000, frame, 0.3);
    });
    player->open(path, 0);
    player->setBand(FrequencyBand{15000, 20000});
    player->play();
    ASSERT_TRUE(runUntilPosition(1.5));
    const Sample whole = trace.back();
    player->setBand(std::nullopt);
    ASSERT_TRUE(runUntilPosition(2.5));
    const auto recorded = recording->stop();
    const int64_t rate = recording->rate();
    const int64_t switched = recordedFrameOf(whole);
    ASSERT_GT(switched, rate);
    auto amplitude = [&](int64_t from, double hz) {
        return tonaro::testing::toneAmplitude(std::span<const float>(recorded).subspan(static_cast<size_t>(from), static_cast<size_t>(rate / 10)),
                                      hz, static_cast<double>(rate));
    };
    const int64_t banded = switched - rate / 2;
    EXPECT_NEAR(amplitude(banded, 17000), 0.3, 0.03);
    EXPECT_LT(amplitude(banded, 2000), 0.003) << "2 kHz at least 40 dB down";
    const int64_t open = switched + rate / 2;
    EXPECT_NEAR(amplitude(open, 17000), 0.3, 0.03);
    EXPECT_NEAR(amplitude(open, 2000), 0.3, 0.03);
}

TEST_F(PlaybackServer, TheChosenChannelIsWhatIsHeard) {
    // Left 1 kHz + 3 kHz, right 1 kHz − 3 kHz: mid is the 1 kHz alone, side the 3 kHz alone, and the right
    // channel differs from the left in sign only, so a 5 kHz on the right alone tells them apart.
    const auto path = files / "stereo.wav";
    tonaro::testing::writeFloatWave(path, fileRate, 2, 10 * fileRate, [](int64_t frame, int channel) {
        return channel == 0 ? sine(1000, frame, 0.25) + sine(3000, frame, 0.25)
                            : sine(1000, frame, 0.25) - sine(3000, frame, 0.25) + sine(5000, frame, 0.25);
    });
    player->open(path, 0);
    struct Case {
        ChannelSelection channel;
        bool hears1k, hears3k, hears5k;
    };
    const Case cases[] = {{ChannelSelection::channel(0), true, true, false},
                          {ChannelSelection::channel(1), true, true, true},
                          {ChannelSelection::mid(), true, false, true},
                          {ChannelSelection::side(), false, true, true}};
    std::vector<std::pair<int64_t, int64_t>> stretches;
    for (const Case& c : cases) {
        // Changed while playing: the change fades over at the present place.
        player->setChannel(c.channel);
        if (player->state() != PlaybackState::playing)
            player->play();
        const double start = player->position();
        ASSERT_TRUE(runUntil([&] { return player->position() >= start + 0.25; }));
        const int64_t from = recordedFrameOf(trace.back());
        ASSERT_TRUE(runUntil([&] { return player->position() >= start + 0.55; }));
        stretches.emplace_back(from, recordedFrameOf(trace.back()));
    }
    player->pause();
    ASSERT_TRUE(runUntilState(PlaybackState::paused));
    const auto recorded = recording->stop();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto [from, to] = stretches[i];
        const std::span<const float> part(recorded.data() + from, static_cast<size_t>(to - from));
        for (const auto& [hz, expected] : {std::pair{1000.0, cases[i].hears1k}, std::pair{3000.0, cases[i].hears3k}}) {
            const double level = tonaro::testing::toneAmplitude(part, hz, recording->rate());
            EXPECT_EQ(level > 0.1, expected) << "case " << i << ", " << hz << " Hz at " << level;
        }
        const double fiveK = tonaro::testing::toneAmplitude(part, 5000, recording->rate());
        EXPECT_EQ(fiveK > 0.05, cases[i].hears5k) << "case " << i << ", 5 kHz at " << fiveK;
    }
}

TEST_F(PlaybackServer, LosingTheServerStopsPlaybackWithANotice) {
    player->open(toneFile(), 0);
    player->play();
    ASSERT_TRUE(runUntilPosition(0.5));
    recording->stop();
    server.kill();
    ASSERT_TRUE(runUntil([&] { return !notices.empty() && player->state() == PlaybackState::stopped; }));
    ASSERT_EQ(notices.size(), 1u) << "told once";
    EXPECT_EQ(notices.front().toStdString(), PlaybackNotice::outputLost().toStdString());
    const double stoppedAt = player->position();
    EXPECT_LT(stoppedAt, 5.0);
    // Pressing play again without a server says so instead of hanging.
    notices.clear();
    player->play();
    ASSERT_TRUE(runUntil([&] { return !notices.empty() && player->state() == PlaybackState::stopped; }));
    EXPECT_EQ(notices.front().toStdString(), PlaybackNotice::noOutput().toStdString());
}

TEST(PlaybackWithoutServer, SaysThereIsNoSoundOutput) {
    tonaro::testing::TemporaryDirectory folder;
    setenv("PULSE_SERVER", ("unix:" + (folder / "nothing-here").string()).c_str(), 1);
    std::ofstream(folder / "client.conf") << "autospawn = no\n";
    setenv("PULSE_CLIENTCONFIG", (folder / "client.conf").c_str(), 1);
    int argc = 1;
    char name[] = "playback-tests";
    char* argv[] = {name};
    QCoreApplication application(argc, argv);
    const auto path = folder / "short.wav";
    tonaro::testing::writeFloatWave(path, fileRate, 1, fileRate, [](int64_t frame, int) { return sine(440, frame); });
    AudioPlayer player;
    std::vector<QString> notices;
    QObject::connect(&player, &AudioPlayer::failed, [&](const QString& text) { notices.push_back(text); });
    player.open(path, 0);
    player.play();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (notices.empty() && std::chrono::steady_clock::now() < limit) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(notices.size(), 1u) << notices.back().toStdString();
    EXPECT_EQ(notices.front().toStdString(), PlaybackNotice::noOutput().toStdString());
    EXPECT_EQ(player.state(), PlaybackState::stopped);
}
