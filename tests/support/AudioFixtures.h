#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tonaro::testing {

// Generates a fixture with the ffmpeg command-line tool: `ffmpegArguments` go between the fixed head
// (-hide_banner -loglevel error -y) and the output path. Throws std::runtime_error when ffmpeg fails, with its
// error output, so a broken fixture reads as such instead of as a decoder fault.
void generateWithFFmpeg(const std::vector<std::string>& ffmpegArguments, const std::filesystem::path& output);

// ffmpeg arguments for two independent white-noise channels (seeds `firstSeed` and `firstSeed` + 1, amplitude
// 0.5) of `seconds` at `sampleRate`, followed by `encoderArguments`: a misplaced sample or swapped channel
// cannot go unnoticed in what a decoder returns.
std::vector<std::string> stereoNoiseArguments(double seconds, int sampleRate, int firstSeed,
                                              const std::vector<std::string>& encoderArguments);

// A sine at `frequencyHz` (amplitude 0.5) for `seconds`, as ffmpeg's lavfi source description.
std::string sineSource(double frequencyHz, double seconds, int sampleRate);

// Writes raw bytes to a file (for corrupt and truncated inputs).
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

// The first `byteCount` bytes of a file, written to another file.
void writeTruncatedCopy(const std::filesystem::path& source, const std::filesystem::path& destination,
                        std::size_t byteCount);

} // namespace tonaro::testing
