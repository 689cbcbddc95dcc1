/*
 * Starts a private PulseAudio daemon in a temporary folder, with a null sink and a Unix socket,
 * and points this process's environment at it so that clients started later connect there. The
 * constructor returns once pactl gets an answer, or throws with the server's log; kill ends the
 * daemon and may be called repeatedly.
 */
#include "PulseServer.h"

#include "support/Process.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tonaro::testing {

PulseServer::PulseServer() {
    const auto runtime = folder_ / "runtime";
    std::filesystem::create_directories(runtime);
    // Keeps client libraries from starting a server of their own once this one is gone.
    std::ofstream(folder_ / "client.conf") << "autospawn = no\n";
    const std::string socket = (folder_ / "native").string();
    std::vector<std::string> arguments{
        "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disallow-exit=no",
        "--log-target=stderr", "--log-level=error",
        "-L", "module-null-sink sink_name=" + sinkName() + " rate=44100",
        "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket};
    const std::string home = folder_.path().string();
    const std::string log = (folder_ / "server.log").string();
    pid_ = fork();
    if (pid_ == 0) {
        // Set after the fork, so HOME and the unset variables change for the daemon alone.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("DISPLAY");
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid_ < 0)
        throw std::runtime_error("could not start pulseaudio");
    setenv("PULSE_SERVER", address().c_str(), 1);
    setenv("PULSE_CLIENTCONFIG", (folder_ / "client.conf").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Ready once a client can talk to it.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (std::filesystem::exists(folder_ / "native") && runProcess({"pactl", "info"}).exitStatus == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // A constructor that throws gets no destructor call, so the child must be ended here.
    kill();
    std::ifstream logFile(log);
    throw std::runtime_error("pulseaudio did not start: " +
                             std::string(std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>()));
}

PulseServer::~PulseServer() { kill(); }

// SIGKILL cannot be caught, so clients lose the server abruptly. Resetting pid_ matters: ::kill
// with a stale pid could hit another process, and with -1 every process it may signal.
void PulseServer::kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

} // namespace tonaro::testing
