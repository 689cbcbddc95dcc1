/*
 * Diverts standard error into an in-memory file and hands back the text when released. Descriptor
 * 2 belongs to the whole process, so output from other threads is caught too, and a lock is held
 * during the capture.
 */
#include "TonaroDecoding/StandardErrorCapture.h"

#include <cstdio>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tonaro {

namespace {

// The one lock of descriptor 2: two captures at once would restore each other's descriptors.
std::recursive_mutex& descriptorLock() {
    // Recursive, so a thread that already holds a capture can start another without deadlocking.
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

StandardErrorCapture::StandardErrorCapture() : lock_(descriptorLock()) {
    // Text buffered earlier must reach the original destination before the switch.
    std::fflush(stderr);
    captureDescriptor_ = memfd_create("tonaro-stderr", MFD_CLOEXEC);
    if (captureDescriptor_ < 0)
        return;
    savedDescriptor_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (savedDescriptor_ < 0 || dup2(captureDescriptor_, STDERR_FILENO) < 0) {
        if (savedDescriptor_ >= 0)
            close(savedDescriptor_);
        close(captureDescriptor_);
        savedDescriptor_ = captureDescriptor_ = -1;
    }
}

StandardErrorCapture::~StandardErrorCapture() {
    release();
}

std::string StandardErrorCapture::release() {
    if (savedDescriptor_ < 0)
        return {};
    // Pushes buffered text into the capture before descriptor 2 is restored.
    std::fflush(stderr);
    dup2(savedDescriptor_, STDERR_FILENO);
    close(savedDescriptor_);
    savedDescriptor_ = -1;
    std::string text;
    // Writes through descriptor 2 moved the file offset both descriptors share, so reading must
    // start over.
    if (lseek(captureDescriptor_, 0, SEEK_SET) == 0) {
        char block[4096];
        ssize_t got = 0;
        while ((got = read(captureDescriptor_, block, sizeof block)) > 0 && text.size() < (1u << 20))
            text.append(block, static_cast<std::size_t>(got));
    }
    close(captureDescriptor_);
    captureDescriptor_ = -1;
    if (lock_.owns_lock())
        lock_.unlock();
    return text;
}

} // namespace tonaro
