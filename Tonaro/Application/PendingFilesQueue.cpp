#include "Tonaro/Application/PendingFilesQueue.h"

#include <utility>

namespace tonaro {

void PendingFilesQueue::add(const std::vector<std::filesystem::path>& files) {
    waiting_.insert(waiting_.end(), files.begin(), files.end());
    deliver();
}

void PendingFilesQueue::deliver() {
    if (!receiver_ || waiting_.empty())
        return;
    std::vector<std::filesystem::path> taken = std::exchange(waiting_, {});
    // A copy, so that a receiver that replaces itself during the call stays alive until it returns.
    Receiver receiver = receiver_;
    receiver(std::move(taken));
}

void PendingFilesQueue::setReceiver(Receiver receiver) {
    receiver_ = std::move(receiver);
    deliver();
}

} // namespace tonaro
