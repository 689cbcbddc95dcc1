#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace tonaro {

// The files handed to the program (the command line and later launches), kept until the main window has
// appeared and set itself as the receiver; from then on each batch is passed on at once, in order. Main
// thread only.
class PendingFilesQueue {
  public:
    using Receiver = std::function<void(std::vector<std::filesystem::path>)>;

    // Files handed over: kept, then delivered if a receiver is set.
    void add(const std::vector<std::filesystem::path>& files);
    // Takes the waiting files and hands them to the receiver in one batch; nothing without a receiver or
    // files. The list is emptied before the call, so files added during the call start a new batch.
    void deliver();
    // The main window's on-appear action: sets `receiver` (replacing any earlier one) and delivers what
    // waits.
    void setReceiver(Receiver receiver);

    const std::vector<std::filesystem::path>& waiting() const { return waiting_; }

  private:
    Receiver receiver_;
    std::vector<std::filesystem::path> waiting_;
};

} // namespace tonaro
