#pragma once

#include <QByteArray>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tonaro {

// The message a second launch sends to the running instance: the absolute paths of its files. Wire form: a
// 4-byte big-endian body length, then the body, which is, for each path, a 4-byte big-endian length and the
// path's UTF-8 bytes. An empty list asks the running instance to come forward.
class HandOverMessage {
  public:
    // Larger bodies are refused before they are buffered.
    static constexpr uint32_t maximumBodySize = 1u << 20;

    enum class Status { incomplete, complete, malformed };
    struct Reading {
        Status status = Status::incomplete;
        std::vector<std::filesystem::path> files; // only when complete
    };

    static QByteArray encode(const std::vector<std::filesystem::path>& files);
    // Reads everything received so far on one connection. Malformed: a body over the maximum, a length that
    // overruns the body, bytes after the message, or a path that is empty, relative or holds a NUL.
    static Reading read(const QByteArray& received);
};

} // namespace tonaro
