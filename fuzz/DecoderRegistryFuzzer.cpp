#include "TonaroDecoding/DecoderRegistry.h"
#include "TonaroDecoding/DefaultProviders.h"
#include "TonaroDomain/PCMBuffer.h"
#include "TonaroDomain/TonaroError.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The extensions the first input byte chooses from: every format the registry opens, so each decoder's
// preferred road and the fall-backs behind it are fuzzed.
constexpr std::array<std::string_view, 16> extensions{"wav",  "aiff", "flac", "m4a", "mp3", "aac",
                                                      "opus", "ogg",  "spx",  "wv",  "mpc", "dsf",
                                                      "dff",  "wma",  "mka",  "bin"};

// Drops every log line: the fuzzer looks for crashes, not messages.
class SilentSink : public tonaro::LogSink {
  public:
    void write(tonaro::LogLevel, std::string_view, std::string_view, std::string_view) override {}
};

// Reads at most `limit` frames so a header that declares hours of audio stays a quick run.
void readSome(tonaro::AudioDecoding& decoder, tonaro::PCMBuffer& buffer, int64_t limit) {
    for (int64_t total = 0; total < limit;) {
        const int64_t got = decoder.read(buffer, buffer.capacity);
        if (got <= 0)
            break;
        total += got;
    }
}

} // namespace

// Input: one byte choosing the file's extension, then the file's bytes. The file is opened through the
// standard registry (all three decoders), decoded for a bounded stretch, then read again after seeks to the
// middle and to the start. Only TonaroError may come out; crashes, sanitizer reports and other exceptions are
// findings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    static const auto registry = std::make_shared<const tonaro::DecoderRegistry>(
        tonaro::defaultProviders(), std::make_shared<SilentSink>());
    const std::string_view extension = extensions[data[0] % extensions.size()];
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("tonaro-fuzz-registry-" + std::to_string(getpid()) + "." + std::string(extension));
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    } else {
        return 0;
    }
    try {
        const auto decoder = registry->makeDecoder(path, 0);
        const auto& info = decoder->info();
        tonaro::PCMBuffer buffer(std::clamp<int64_t>(info.channelCount, 1, 8), 4096);
        readSome(*decoder, buffer, 1 << 16);
        decoder->seek(info.frameCount / 2);
        readSome(*decoder, buffer, 8192);
        decoder->seek(0);
        readSome(*decoder, buffer, 8192);
    } catch (const tonaro::TonaroError&) {
    }
    std::filesystem::remove(path);
    return 0;
}
