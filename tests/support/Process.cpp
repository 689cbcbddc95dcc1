/*
 * Runs a program to its end with standard output and standard error redirected to temporary files,
 * then reads those files back and deletes them; the caller is blocked for the whole run.
 */
#include "support/Process.h"

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tonaro::testing {

namespace {
std::string readAll(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::stringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}
} // namespace

ProcessResult runProcess(const std::vector<std::string>& arguments) {
    ProcessResult result;
    if (arguments.empty())
        return result;
    // Output goes through files so that large outputs cannot fill a pipe and stall the child.
    char outPattern[] = "/tmp/tonaro-out-XXXXXX";
    char errPattern[] = "/tmp/tonaro-err-XXXXXX";
    // mkstemp replaces the X's in place, so the two arrays hold the real file names for the reads
    // and removals below.
    int outFd = mkstemp(outPattern);
    int errFd = mkstemp(errPattern);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawnp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The result is an error number rather than -1, so only 0 means that pid names a child to wait
    // for.
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outFd);
    close(errFd);
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    result.standardOutput = readAll(outPattern);
    result.standardError = readAll(errPattern);
    std::remove(outPattern);
    std::remove(errPattern);
    return result;
}

// A line end closes a line without starting another: "a\n\nb\n" gives "a", "" and "b", and empty
// text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

} // namespace tonaro::testing
