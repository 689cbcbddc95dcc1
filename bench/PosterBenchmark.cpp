// Time to export the PNG poster of a 4096-column, 1025-bin spectrogram (the largest overview at 2048 points):
// colour mapping, drawing, encoding and the atomic write, wall clock and process CPU time, median of 5.

#include "Tonaro/Export/PNGImageExporter.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace tonaro;

// Builds one synthetic spectrogram in memory, then exports it five times to the same path and
// prints the median times. The request is filled once, before any clock is read, so its cost stays
// out of the figures.
int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    constexpr int64_t columns = 4096, bins = 1025;
    std::vector<float> values(static_cast<size_t>(columns * bins));
    // Bins of one column lie side by side: the last index is 4095 × 1025 + 1024 = 4198399, one
    // below the size. Levels slope from about -20 at bin 0 towards -90 at bin 850, with a ripple
    // of ±8 along the columns; higher bins stay flat at -150.
    for (int64_t c = 0; c < columns; ++c)
        for (int64_t b = 0; b < bins; ++b)
            values[static_cast<size_t>(c * bins + b)] =
                b < 850 ? float(-20.0 - 70.0 * double(b) / 850.0 + 8.0 * std::sin(double(c) * 0.01))
                        : -150.0f;

    SpectrogramExportRequest request;
    request.info.path = "/music/benchmark.flac";
    request.info.codecName = "FLAC";
    request.info.sampleRate = 44100;
    request.info.channelCount = 2;
    request.info.bitsPerSample = 16;
    request.info.frameCount = 240 * 44100;
    request.spectrogram = Spectrogram({columns, bins, 44100.0, 240.0}, std::move(values));

    QTemporaryDir folder;
    const std::filesystem::path destination = folder.filePath("poster.png").toStdString();
    std::vector<double> wall, cpu;
    for (int run = 0; run < 5; ++run) {
        const auto started = std::chrono::steady_clock::now();
        const std::clock_t cpuStarted = std::clock();
        PNGImageExporter().exportImage(request, destination);
        // CPU time is read before wall time, so the wall interval encloses the CPU one.
        cpu.push_back(1000.0 * double(std::clock() - cpuStarted) / CLOCKS_PER_SEC);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    // Each list is sorted by itself, so the two medians may come from different runs; index 2 is
    // the middle only for five runs.
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("PNG poster, %lld × %lld spectrogram: %.0f ms wall, %.0f ms CPU (median of 5)\n",
                static_cast<long long>(columns), static_cast<long long>(bins), wall[2], cpu[2]);
}
