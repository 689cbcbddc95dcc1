/*
 * Extracts a path's extension without its dot and changes the case of ASCII letters by plain range
 * checks, so the locale plays no part.
 */
#include "TonaroDomain/FileExtension.h"

namespace tonaro {

namespace {

std::string withoutDot(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // The standard library returns the extension with its leading dot, and just "." for "name.",
    // which becomes empty here.
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    return extension;
}

} // namespace

std::string asciiLowerCased(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string lowerCasedExtension(const std::filesystem::path& path) {
    return asciiLowerCased(withoutDot(path));
}

std::string upperCasedExtension(const std::filesystem::path& path) {
    std::string extension = withoutDot(path);
    for (char& c : extension)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return extension;
}

} // namespace tonaro
