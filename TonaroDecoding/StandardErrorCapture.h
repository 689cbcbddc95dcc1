#pragma once

#include <mutex>
#include <string>

namespace tonaro {

// Catches what native code prints on standard error while one object of this type lives: descriptor 2 points
// at an anonymous file until `release` or destruction, which put it back and hand over the text.
//
// Used only around libsndfile's MPEG calls: libmpg123 prints "Illegal Audio-MPEG-Header" and the like with
// fprintf(stderr) on a handle libsndfile creates and never makes quiet, and neither library offers a callback
// or a flag to reach it, so redirecting the descriptor is the only way to keep it off the user's terminal.
// Descriptor 2 belongs to the whole process, so captures are serialised by one lock (a capture may nest
// inside another on the same thread); output that another thread prints meanwhile is caught as well and goes
// wherever the caller sends the text (the log).
class StandardErrorCapture {
  public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Restores standard error and returns what was printed meanwhile (empty when the capture could not be set
    // up, in which case nothing was redirected). Later calls return an empty text.
    std::string release();

  private:
    std::unique_lock<std::recursive_mutex> lock_;
    int savedDescriptor_ = -1;
    int captureDescriptor_ = -1;
};

} // namespace tonaro
