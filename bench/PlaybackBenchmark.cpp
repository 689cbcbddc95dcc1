// Listening through a PulseAudio server of its own (a null sink): the CPU the process spends while playing a
// 48 kHz file to the 44.1 kHz sink, whole and through a 15–20 kHz band-pass. Prints
//   playback-cpu percent=… band-percent=… (of one core, over 5 s each)
#include "TonaroPlayback/AudioPlayer.h"

#include "TonaroPlayback/PulseServer.h"
#include "TonaroPlayback/SignalProbe.h"
#include "support/TemporaryDirectory.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sys/resource.h>
#include <thread>

using namespace tonaro;
using Clock = std::chrono::steady_clock;

namespace {

void runFor(std::chrono::milliseconds span) {
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    testing::PulseServer server;
    QCoreApplication application(argc, argv);
    testing::TemporaryDirectory folder;
    const auto path = folder / "tone.wav";
    const int rate = 48000;
    // A minute of a 1 kHz tone at 96 kHz would be the heavier case; 48 kHz resampled to 44.1 kHz is the usual.
    testing::writeFloatWave(path, rate, 2, 60 * rate, [&](int64_t frame, int) {
        return static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(frame) / rate));
    });
    AudioPlayer player;
    player.open(path, 0);

    auto measure = [&](std::optional<FrequencyBand> band) {
        player.setBand(band);
        player.play();
        runFor(std::chrono::milliseconds(500));
        const double before = cpuSeconds();
        const auto start = Clock::now();
        runFor(std::chrono::milliseconds(5000));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double used = cpuSeconds() - before;
        player.pause();
        runFor(std::chrono::milliseconds(300));
        return used / seconds * 100.0;
    };
    const double whole = measure(std::nullopt);
    const double banded = measure(FrequencyBand{15000, 20000});
    std::printf("playback-cpu percent=%.2f band-percent=%.2f\n", whole, banded);
    return 0;
}
