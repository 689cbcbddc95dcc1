#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace ulvic {

// A read-only file with its size known at opening, so readers can check every header field against it.
class InputFile {
  public:
    // Throws Error when the file cannot be opened or its size read.
    explicit InputFile(const std::filesystem::path& path);

    int64_t size() const { return size_; }
    int64_t position() const { return position_; }
    // Throws Error when `offset` lies outside 0…size.
    void seek(int64_t offset);
    // Reads exactly `count` bytes or throws Error (the file ended or failed).
    void readExactly(void* destination, int64_t count);
    // Reads up to `count` bytes and returns how many arrived; throws Error on a read failure.
    int64_t readSome(void* destination, int64_t count);

    uint8_t readU8();
    uint16_t readBigEndian16();
    uint32_t readBigEndian32();
    uint64_t readBigEndian64();
    uint32_t readLittleEndian32();
    uint64_t readLittleEndian64();
    // Four raw characters, such as a chunk identifier.
    std::string readIdentifier();

  private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::filesystem::path path_;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

} // namespace ulvic
