#pragma once

#include "support/TemporaryDirectory.h"

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace tonaro::testing {

// A PulseAudio server of the test's own: a null sink named `sinkName()` and a native socket in a fresh
// folder, with no other modules, no session bus and no autospawn. Points this process's PulseAudio clients
// (PULSE_SERVER, PULSE_CLIENTCONFIG) at it. Stopped when destroyed.
class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    static std::string sinkName() { return "tonaro_test_sink"; }
    // The server address for PULSE_SERVER.
    std::string address() const { return "unix:" + (folder_ / "native").string(); }
    const std::filesystem::path& folder() const { return folder_.path(); }
    // Ends the server at once, as a crash would.
    void kill();

private:
    TemporaryDirectory folder_;
    pid_t pid_ = -1;
};

} // namespace tonaro::testing
