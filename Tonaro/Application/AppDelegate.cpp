#include "Tonaro/Application/AppDelegate.h"

#include <utility>

namespace tonaro {

void AppDelegate::openURLs(const std::vector<std::filesystem::path>& urls) {
    pendingURLs_.insert(pendingURLs_.end(), urls.begin(), urls.end());
    deliverPendingURLs();
}

void AppDelegate::deliverPendingURLs() {
    if (!onOpenURLs_ || pendingURLs_.empty())
        return;
    std::vector<std::filesystem::path> taken = std::exchange(pendingURLs_, {});
    // A copy, so that a callback that replaces itself during the call stays alive until it returns.
    OpenURLs callback = onOpenURLs_;
    callback(std::move(taken));
}

void AppDelegate::installOpenURLs(OpenURLs callback) {
    onOpenURLs_ = std::move(callback);
    deliverPendingURLs();
}

} // namespace tonaro
