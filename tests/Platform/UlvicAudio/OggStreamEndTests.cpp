#include "UlvicAudio/OggStreamEnd.h"

#include "support/AudioFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using tonaro::testing::TemporaryDirectory;

namespace {

std::string readAll(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void writeAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

// A whole Ogg file ends cleanly with or without the end-of-stream flag on its last page; one cut inside a page
// does not, wherever the cut falls (header, lacing table or body).
TEST(OggStreamEnd, WholePagesEndCleanlyAndCutPagesDoNot) {
    TemporaryDirectory folder;
    const auto original = folder / "tone.opus";
    tonaro::testing::generateWithFFmpeg(
        {"-f", "lavfi", "-i", tonaro::testing::sineSource(440, 2, 48000), "-c:a", "libopus"}, original);
    const std::string bytes = readAll(original);
    ASSERT_GT(bytes.size(), 200u);
    EXPECT_TRUE(ulvic::oggStreamEndsCleanly(original));

    // Without the flag: the last page's header type byte loses its end-of-stream bit.
    const auto lastPage = bytes.rfind("OggS");
    ASSERT_NE(lastPage, std::string::npos);
    std::string unflagged = bytes;
    unflagged[lastPage + 5] = static_cast<char>(unflagged[lastPage + 5] & ~0x04);
    writeAll(folder / "unflagged.opus", unflagged);
    EXPECT_TRUE(ulvic::oggStreamEndsCleanly(folder / "unflagged.opus"));

    for (const std::size_t keep : {lastPage + 10, lastPage + 27, bytes.size() - 5, bytes.size() / 2}) {
        writeAll(folder / "cut.opus", bytes.substr(0, keep));
        EXPECT_FALSE(ulvic::oggStreamEndsCleanly(folder / "cut.opus")) << "cut at " << keep;
    }
}
