#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace tonaro {

// Receives the files handed over by the desktop (the command line and later launches) and keeps them until
// the main window has appeared and installed its callback; from then on each batch is passed on at once, in
// order. Main thread only.
class AppDelegate {
  public:
    using OpenURLs = std::function<void(std::vector<std::filesystem::path>)>;

    // Files handed over: kept, then delivered if a callback is installed.
    void openURLs(const std::vector<std::filesystem::path>& urls);
    // Takes the waiting files and hands them to the callback in one batch; nothing without a callback or
    // files. The list is emptied before the call, so a request made during the call starts a new batch.
    void deliverPendingURLs();
    // The main window's on-appear action: installs `callback` (replacing any earlier one) and delivers what
    // waits.
    void installOpenURLs(OpenURLs callback);

    const std::vector<std::filesystem::path>& pendingURLs() const { return pendingURLs_; }
    // Closing the last window ends the process.
    static constexpr bool shouldTerminateAfterLastWindowClosed() { return true; }

  private:
    OpenURLs onOpenURLs_;
    std::vector<std::filesystem::path> pendingURLs_;
};

} // namespace tonaro
