/*
 * Tests the logger in process, with a sink that captures lines, and through the standard sink, by
 * reading the standard error of a child process. For the latter, the parameterized test starts its
 * own binary again with a filter for the same case. An environment variable tells the child to
 * write its lines and return, while the parent checks the output. The parameter decides whether
 * the child gets TONARO_DEBUG, which must affect the debug line alone.
 */
#include "TonaroDomain/Logger.h"

#include "support/CapturingLogSink.h"
#include "support/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tonaro {
namespace {

namespace support = tonaro::testing;

TEST(Logger, FillsPlaceholdersInOrderAndSendsLevelAndCategory) {
    auto sink = std::make_shared<support::CapturingLogSink>();
    Logger logger("Engine", sink);
    logger.error("Falló el análisis: %{public}s (%{public}s)", {"sin datos", "a.flac"});
    logger.debug("sin argumentos %{public}s");
    // Both lines are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(sink->lines.size(), 2u);
    EXPECT_EQ(sink->lines[0].level, LogLevel::error);
    EXPECT_EQ(sink->lines[0].category, "Engine");
    EXPECT_EQ(sink->lines[0].message, "Falló el análisis: sin datos (a.flac)");
    // A placeholder without an argument stays as written.
    EXPECT_EQ(sink->lines[1].level, LogLevel::debug);
    EXPECT_EQ(sink->lines[1].message, "sin argumentos %{public}s");
}

// The standard sink is made once per process from the environment, so each case runs in a fresh copy of this
// test program, which writes one line of each level and exits.
class StandardLogSinkOutput : public ::testing::TestWithParam<bool> {
  protected:
    static bool runAsChild() {
        // Only the child is given this variable. Without the check the child would act as a parent
        // too and start further copies without end.
        if (!std::getenv("TONARO_LOGGER_CHILD"))
            return false;
        Logger logger("Engine");
        logger.debug("línea de depuración");
        logger.info("línea informativa");
        // The line break in the argument must come out as it is, with the prefix written once and
        // not repeated on the second line.
        logger.error("línea de error: %{public}s", {"dos\nlíneas"});
        return true;
    }
};

TEST_P(StandardLogSinkOutput, WritesToStandardErrorWithoutAJournalAndHidesDebugUnlessAsked) {
    if (runAsChild())
        return;
    if (std::filesystem::exists("/run/systemd/journal/socket"))
        GTEST_SKIP() << "lines go to the journal here, not to standard error";
    const bool debugEnabled = GetParam();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // env -u drops a TONARO_DEBUG inherited from the caller, which would otherwise turn debug
    // lines on in the debugOff case.
    std::vector<std::string> arguments{"env", "-u", "TONARO_DEBUG", "TONARO_LOGGER_CHILD=1"};
    if (debugEnabled)
        arguments.push_back("TONARO_DEBUG=1");
    // On Linux this link resolves to the running test binary, whatever the working directory or
    // the name it was started by.
    arguments.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
    // The names include the instantiation and the parameter, as in Debug/StandardLogSinkOutput and
    // a test name ending in /debugOn, so the child runs exactly one case.
    arguments.push_back(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name());
    const auto result = support::runProcess(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;

    const std::string& err = result.standardError;
    EXPECT_NE(err.find("[org.tonaro.Tonaro:Engine] info: línea informativa\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[org.tonaro.Tonaro:Engine] error: línea de error: dos\nlíneas\n"), std::string::npos)
        << err;
    // Comparing presence with the parameter covers both directions: the line must appear with
    // debugOn and be absent with debugOff.
    EXPECT_EQ(err.find("[org.tonaro.Tonaro:Engine] debug: línea de depuración\n") != std::string::npos,
              debugEnabled)
        << err;
}

INSTANTIATE_TEST_SUITE_P(Debug, StandardLogSinkOutput, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "debugOn" : "debugOff"; });

} // namespace
} // namespace tonaro
