/*
 * Checks where FFmpeg's own log messages end up by running this test program again as a child
 * process and reading its output. Each test body runs in both processes: in the parent runAsChild
 * finds no mode variable and returns false, so the body goes on to runChild, while in the child it
 * opens the file and the body returns at once. The environment carries the mode and the file's
 * path down, and standard output brings the captured lines back to capturedLines. Standard error
 * is searched as raw text for FFmpeg's messages.
 */
#include "TonaroDecoding/FFmpegDecoder.h"
#include "TonaroDecoding/FFmpegLogRouting.h"
#include "TonaroDomain/TonaroError.h"

#include "support/CapturingLogSink.h"
#include "support/Process.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace tonaro;
namespace support = tonaro::testing;
namespace fs = std::filesystem;

namespace {

constexpr const char* childModeVariable = "TONARO_FFMPEG_LOG_CHILD";
constexpr const char* childFileVariable = "TONARO_FFMPEG_LOG_FILE";

// FFmpeg's callback is set once per process, so each case runs in a fresh copy of this test program. There it
// opens the file named in the environment, with the routing installed on a capturing sink when asked, and
// prints each captured line on standard output as "LINE <level> <category> <message>" (tab-separated).
bool runAsChild() {
    const char* mode = std::getenv(childModeVariable);
    if (!mode)
        return false;
    auto sink = std::make_shared<support::CapturingLogSink>();
    // In any other mode the sink stays unattached, so the child prints no LINE entries.
    if (std::string(mode) == "capture")
        routeFFmpegLogToLogger(sink);
    try {
        // The file variable must be set whenever the mode is, because a path cannot be built from
        // a null pointer.
        FFmpegDecoder decoder(std::getenv(childFileVariable), 0);
    } catch (const TonaroError&) {
        // A file FFmpeg cannot open is expected; only what it printed on the way matters.
    }
    // The decoder has been destroyed by now, so messages logged while closing are included too.
    for (const auto& line : sink->snapshot())
        std::printf("LINE\t%d\t%s\t%s\n", static_cast<int>(line.level), line.category.c_str(),
                    line.message.c_str());
    std::fflush(stdout);
    return true;
}

struct CapturedLine {
    int level;
    std::string category;
    std::string message;
};

std::vector<CapturedLine> capturedLines(const std::string& standardOutput) {
    std::vector<CapturedLine> lines;
    std::istringstream input(standardOutput);
    std::string text;
    while (std::getline(input, text)) {
        // GoogleTest's own progress lines share standard output; only lines that start with the
        // marker count.
        if (text.rfind("LINE\t", 0) != 0)
            continue;
        std::istringstream fields(text.substr(5));
        CapturedLine line;
        std::string level;
        std::getline(fields, level, '\t');
        std::getline(fields, line.category, '\t');
        // Without a delimiter this takes the rest of the line, so a tab inside the message
        // survives.
        std::getline(fields, line.message);
        line.level = std::stoi(level);
        lines.push_back(line);
    }
    return lines;
}

class FFmpegLogRouting : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<support::TemporaryDirectory>();
        // Bytes with no MPEG frame in them: FFmpeg picks the MP3 reader by the name alone and says so.
        std::minstd_rand generator(7);
        // garbage() dereferences the folder, so that must exist first. The stream closes when this
        // function returns, which puts all the bytes on disk before a child opens the file.
        std::ofstream file(garbage(), std::ios::binary);
        for (int i = 0; i < 20000; ++i)
            file.put(static_cast<char>(generator() & 0xFF));
    }
    static void TearDownTestSuite() { folder.reset(); }
    static fs::path garbage() { return *folder / "20000-random-bytes.mp3"; }

    static support::ProcessResult runChild(const std::string& mode, bool debugEnabled) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Dropping an inherited TONARO_DEBUG makes debugEnabled false mean unset, whatever the
        // caller's shell exports. The assignments must come before the program's name, or env
        // would pass them on as arguments.
        std::vector<std::string> arguments{"env", "-u", "TONARO_DEBUG"};
        if (debugEnabled)
            arguments.push_back("TONARO_DEBUG=1");
        arguments.push_back(std::string(childModeVariable) + "=" + mode);
        // The child's own suite setup creates another folder, but it opens the parent's file
        // through this path.
        arguments.push_back(std::string(childFileVariable) + "=" + garbage().string());
        // Resolved here in the parent, since inside env the link would point to env itself.
        arguments.push_back(fs::read_symlink("/proc/self/exe").string());
        arguments.push_back(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name());
        return support::runProcess(arguments);
    }

    static inline std::unique_ptr<support::TemporaryDirectory> folder;
};

TEST_F(FFmpegLogRouting, FFmpegMessagesReachTheSinkAtDebugLevelAndNotStandardError) {
    if (runAsChild())
        return;
    const auto result = runChild("capture", true);
    ASSERT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
    EXPECT_EQ(result.standardError.find("misdetection possible"), std::string::npos) << result.standardError;
    EXPECT_EQ(result.standardError.find("[mp3 @"), std::string::npos) << result.standardError;

    const auto lines = capturedLines(result.standardOutput);
    // With no lines the loop below would check nothing, so the test stops here.
    ASSERT_FALSE(lines.empty()) << result.standardOutput;
    bool sawMisdetection = false;
    for (const auto& line : lines) {
        EXPECT_EQ(line.level, static_cast<int>(LogLevel::debug)) << line.message;
        EXPECT_EQ(line.category, "Decoding");
        // One entry per line: no empty entries, no trailing newline (which would end the printed line early).
        EXPECT_FALSE(line.message.empty());
        EXPECT_EQ(line.message.rfind("[mp3 @", 0), 0u) << line.message;
        sawMisdetection = sawMisdetection || line.message.find("misdetection possible") != std::string::npos;
    }
    EXPECT_TRUE(sawMisdetection) << result.standardOutput;
}

TEST_F(FFmpegLogRouting, WithTheStandardSinkFFmpegSaysNothingUnlessDebugIsOn) {
    if (runAsChild())
        return;
    const auto quiet = runChild("standard", false);
    ASSERT_EQ(quiet.exitStatus, 0) << quiet.standardOutput << quiet.standardError;
    EXPECT_EQ(quiet.standardError.find("misdetection possible"), std::string::npos) << quiet.standardError;
    EXPECT_EQ(quiet.standardError.find("[mp3 @"), std::string::npos) << quiet.standardError;

    // Placed after the quiet run, so that half is checked on every machine.
    if (fs::exists("/run/systemd/journal/socket"))
        GTEST_SKIP() << "debug lines go to the journal here, not to standard error";
    const auto debug = runChild("standard", true);
    ASSERT_EQ(debug.exitStatus, 0) << debug.standardOutput << debug.standardError;
    EXPECT_NE(debug.standardError.find("[org.tonaro.Tonaro:Decoding] debug: [mp3 @"), std::string::npos)
        << debug.standardError;
    EXPECT_NE(debug.standardError.find("misdetection possible"), std::string::npos) << debug.standardError;
}

} // namespace
