/*
 * Creates a uniquely named folder on construction and deletes its whole tree on destruction, where
 * failures are ignored.
 */
#include "support/TemporaryDirectory.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tonaro::testing {

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tonaro-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    // mkdtemp has overwritten the X's in pattern, so it now holds the folder's real name.
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // The overloads taking an error_code keep a failed cleanup step from throwing out of the
    // destructor.
    std::error_code ignored;
    // Restore permissions a test may have taken away so removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

} // namespace tonaro::testing
