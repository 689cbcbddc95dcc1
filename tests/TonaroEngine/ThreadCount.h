#pragma once

#include <dirent.h>

#include <chrono>
#include <thread>

namespace tonaro::testing {

// Threads of this process right now.
inline int liveThreadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(tasks);
    }
    return count;
}

// The thread count once it has come down to `expected` (a joined thread may linger in /proc for a moment),
// or what it still is after a generous while.
inline int threadCountSettlingAt(int expected) {
    int count = liveThreadCount();
    for (int i = 0; i < 2000 && count > expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = liveThreadCount();
    }
    return count;
}

} // namespace tonaro::testing
