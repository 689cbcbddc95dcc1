/*
 * Builds ffmpeg command lines, runs them, and writes raw or shortened files for tests. The
 * argument builders only return text, and audio appears once that text reaches generateWithFFmpeg.
 * Shortened copies pass through writeBytes, which replaces whatever the destination held.
 */
#include "support/AudioFixtures.h"

#include "support/Process.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace tonaro::testing {

void generateWithFFmpeg(const std::vector<std::string>& ffmpegArguments, const std::filesystem::path& output) {
    // -nostdin keeps ffmpeg from waiting on terminal input, and -y lets a rerun overwrite an
    // earlier fixture without a prompt.
    std::vector<std::string> command{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    command.insert(command.end(), ffmpegArguments.begin(), ffmpegArguments.end());
    command.push_back(output.string());
    auto result = runProcess(command);
    if (result.exitStatus != 0)
        throw std::runtime_error("ffmpeg could not write " + output.string() + ": " + result.standardError);
}

std::string sineSource(double frequencyHz, double seconds, int sampleRate) {
    std::ostringstream source;
    source << "sine=frequency=" << frequencyHz << ":duration=" << seconds << ":sample_rate=" << sampleRate;
    return source.str();
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeTruncatedCopy(const std::filesystem::path& source, const std::filesystem::path& destination,
                        std::size_t byteCount) {
    std::ifstream input(source, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    // The minimum stops resize from padding with zero bytes: asking for 500 bytes of a 100-byte
    // file yields 100.
    bytes.resize(std::min(bytes.size(), byteCount));
    writeBytes(destination, bytes);
}

std::vector<std::string> stereoNoiseArguments(double seconds, int sampleRate, int firstSeed,
                                              const std::vector<std::string>& encoderArguments) {
    auto source = [&](int seed) {
        std::ostringstream text;
        text << "anoisesrc=d=" << seconds << ":r=" << sampleRate << ":a=0.5:seed=" << seed;
        return text.str();
    };
    // Each source is mono, so amerge is what makes the pair stereo; firstSeed 7 gives seed 7 left
    // and 8 right. Encoder arguments must follow both inputs, since ffmpeg applies options to the
    // next file named.
    std::vector<std::string> arguments{"-f", "lavfi", "-i", source(firstSeed), "-f", "lavfi", "-i",
                                       source(firstSeed + 1), "-filter_complex", "[0:a][1:a]amerge=inputs=2"};
    arguments.insert(arguments.end(), encoderArguments.begin(), encoderArguments.end());
    return arguments;
}

} // namespace tonaro::testing
