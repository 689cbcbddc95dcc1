/*
 * Finds an argument's original bytes by decoding each raw argument of the process and comparing it
 * with the decoded text.
 */
#include "cli/CommandLinePath.h"

#include <QFile>

#include <fstream>
#include <iterator>
#include <string>

namespace tonaro::cli {

std::filesystem::path commandLinePath(const QString& argument) {
    std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(commandLine)), std::istreambuf_iterator<char>());
    // Arguments are separated by NUL bytes. If the file can't be read, `raw` is empty, the loop is
    // skipped and the name is re-encoded below.
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        const std::string candidate = raw.substr(start, end - start);
        if (QString::fromLocal8Bit(candidate.data(), static_cast<qsizetype>(candidate.size())) == argument)
            return std::filesystem::path(candidate);
        start = end + 1;
    }
    return std::filesystem::path(QFile::encodeName(argument).toStdString());
}

} // namespace tonaro::cli
