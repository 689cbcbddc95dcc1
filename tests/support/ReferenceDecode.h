#pragma once

#include "support/Process.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonaro::testing {

// Decodes audio stream `audioStreamIndex` of `input` with the ffmpeg command-line tool to 32-bit float, one
// vector per channel: an independent reading of the same file to compare a decoder with.
inline std::vector<std::vector<float>> referenceDecode(const std::filesystem::path& input,
                                                       int audioStreamIndex, int channelCount,
                                                       const std::filesystem::path& scratch) {
    auto result = runProcess({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                              input.string(), "-map", "0:a:" + std::to_string(audioStreamIndex), "-f",
                              "f32le", "-c:a", "pcm_f32le", scratch.string()});
    if (result.exitStatus != 0)
        throw std::runtime_error("ffmpeg could not decode " + input.string() + ": " + result.standardError);
    std::ifstream stream(scratch, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    const size_t frames = bytes.size() / sizeof(float) / static_cast<size_t>(channelCount);
    std::vector<std::vector<float>> channels(static_cast<size_t>(channelCount), std::vector<float>(frames));
    for (size_t frame = 0; frame < frames; ++frame)
        for (size_t c = 0; c < channels.size(); ++c)
            std::memcpy(&channels[c][frame], bytes.data() + (frame * channels.size() + c) * sizeof(float),
                        sizeof(float));
    return channels;
}

} // namespace tonaro::testing
