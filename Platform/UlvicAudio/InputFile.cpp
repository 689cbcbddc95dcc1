/*
 * Wraps a stdio stream in bounds checks based on the size taken at opening. The fixed-width
 * readers all go through readExactly, which compares the count with the bytes left and then calls
 * readSome, where the reading is done and position_ advances. The bounds check relies on position_
 * matching the stream, so any new code that moves the stream must update it too.
 */
#include "UlvicAudio/InputFile.h"

#include "UlvicAudio/UlvicError.h"

#include <sys/stat.h>

namespace ulvic {

InputFile::InputFile(const std::filesystem::path& path) : path_(path) {
    // Checked before opening: opening a named pipe would block until some other process writes to it.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw Error("not a regular file: " + path.string());
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_)
        throw Error("cannot open " + path.string());
    // Asks the open descriptor rather than the path, so the type and size belong to the file
    // actually opened even if the path was replaced after the first check.
    struct stat status {};
    if (fstat(fileno(file_.get()), &status) != 0 || !S_ISREG(status.st_mode))
        throw Error("not a regular file: " + path.string());
    size_ = static_cast<int64_t>(status.st_size);
}

void InputFile::seek(int64_t offset) {
    // An offset equal to the size is allowed: reading 0 bytes there succeeds, and reading 1
    // throws.
    if (offset < 0 || offset > size_)
        throw Error("offset " + std::to_string(offset) + " lies outside the file");
    if (fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        throw Error("cannot seek in " + path_.string());
    position_ = offset;
}

int64_t InputFile::readSome(void* destination, int64_t count) {
    if (count <= 0)
        return 0;
    const auto got = std::fread(destination, 1, static_cast<std::size_t>(count), file_.get());
    if (got < static_cast<std::size_t>(count) && std::ferror(file_.get()))
        throw Error("read error in " + path_.string());
    position_ += static_cast<int64_t>(got);
    return static_cast<int64_t>(got);
}

void InputFile::readExactly(void* destination, int64_t count) {
    // Subtracting avoids the overflow that position_ + count could hit with a huge count from a
    // header. With size 100 and position 96, 4 bytes pass and 5 throw before anything is read.
    if (count < 0 || count > size_ - position_ || readSome(destination, count) != count)
        throw Error("unexpected end of file");
}

uint8_t InputFile::readU8() {
    uint8_t byte = 0;
    readExactly(&byte, 1);
    return byte;
}

uint16_t InputFile::readBigEndian16() {
    uint8_t b[2];
    readExactly(b, 2);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t InputFile::readBigEndian32() {
    uint8_t b[4];
    readExactly(b, 4);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
}

uint64_t InputFile::readBigEndian64() {
    // Read in its own statement because C++ does not fix the order in which the operands of | are
    // evaluated, and the high half comes first in the file.
    const uint64_t high = readBigEndian32();
    return high << 32 | readBigEndian32();
}

uint32_t InputFile::readLittleEndian32() {
    uint8_t b[4];
    readExactly(b, 4);
    return uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | uint32_t{b[0]};
}

uint64_t InputFile::readLittleEndian64() {
    const uint64_t low = readLittleEndian32();
    return uint64_t{readLittleEndian32()} << 32 | low;
}

std::string InputFile::readIdentifier() {
    char id[4];
    readExactly(id, 4);
    return std::string(id, 4);
}

} // namespace ulvic
