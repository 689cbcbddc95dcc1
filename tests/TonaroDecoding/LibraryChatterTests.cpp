#include "TonaroDecoding/SndfileDecoder.h"
#include "TonaroDecoding/StandardErrorCapture.h"
#include "TonaroDomain/PCMBuffer.h"
#include "TonaroDomain/TonaroError.h"

#include "support/AudioFixtures.h"
#include "support/CapturingLogSink.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace tonaro;
namespace fs = std::filesystem;
namespace support = tonaro::testing;

namespace {

// An MP3 whose info frame promises twice the data that is left: libmpg123 (inside libsndfile) prints a
// warning about it on standard error while the file is opened.
fs::path halfMp3(const support::TemporaryDirectory& folder) {
    const auto whole = folder / "whole.mp3";
    support::generateWithFFmpeg(
        {"-f", "lavfi", "-i", support::sineSource(440, 3, 44100), "-c:a", "libmp3lame", "-b:a", "192k"},
        whole);
    const auto half = folder / "half.mp3";
    support::writeTruncatedCopy(whole, half, fs::file_size(whole) / 2);
    return half;
}

// Points standard error at a file of its own for the test's duration, without the decoder's lock, so that
// what the code under test lets through can be read back.
class StandardErrorToFile {
  public:
    StandardErrorToFile() {
        std::fflush(stderr);
        dup2(fileno(file_.get()), STDERR_FILENO);
    }
    ~StandardErrorToFile() { restore(); }
    std::string release() {
        restore();
        std::string text;
        std::rewind(file_.get());
        for (int c = 0; (c = std::fgetc(file_.get())) != EOF;)
            text.push_back(static_cast<char>(c));
        return text;
    }

  private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::unique_ptr<std::FILE, FileCloser> file_{std::tmpfile()};
    int saved_ = dup(STDERR_FILENO);
};

bool anyLineContains(const std::vector<support::CapturingLogSink::Line>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
        return line.level == LogLevel::debug && line.category == "Decoding" &&
               line.message.find(text) != std::string::npos;
    });
}

TEST(LibraryChatter, LibmpgWarningsGoToTheLogAsDebugLinesNotToStandardError) {
    support::TemporaryDirectory folder;
    const auto path = halfMp3(folder);
    auto sink = std::make_shared<support::CapturingLogSink>();
    std::string printed;
    {
        // What reaches standard error during the open is caught here, around the decoder's own capture.
        StandardErrorToFile outer;
        try {
            SndfileDecoder decoder(path, 0, sink);
            PCMBuffer buffer(2, 4096);
            while (decoder.read(buffer, 4096) > 0) {
            }
        } catch (const TonaroError&) {
            // Refused or cut short: either way only the destination of the library's words matters here.
        }
        printed = outer.release();
    }
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(anyLineContains(sink->snapshot(), "Xing")) << "libmpg123's warning reached the log";
}

TEST(StandardErrorCaptureTest, CatchesWhatIsPrintedAndPutsTheDescriptorBack) {
    std::string first;
    {
        StandardErrorToFile outer;
        {
            StandardErrorCapture capture;
            std::fputs("dentro\n", stderr);
            EXPECT_EQ(capture.release(), "dentro\n");
            EXPECT_EQ(capture.release(), "");
        }
        // Released, the inner capture has put back the outer one's descriptor.
        std::fputs("fuera\n", stderr);
        first = outer.release();
    }
    EXPECT_EQ(first, "fuera\n");
}

TEST(StandardErrorCaptureTest, CapturesFromSeveralThreadsOneAtATime) {
    StandardErrorToFile outer;
    std::vector<std::string> caught(4);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < caught.size(); ++i)
            threads.emplace_back([&caught, i] {
                StandardErrorCapture capture;
                std::fprintf(stderr, "hilo %zu\n", i);
                caught[i] = capture.release();
            });
    }
    for (std::size_t i = 0; i < caught.size(); ++i)
        EXPECT_EQ(caught[i], "hilo " + std::to_string(i) + "\n");
    EXPECT_EQ(outer.release(), "");
}

} // namespace
