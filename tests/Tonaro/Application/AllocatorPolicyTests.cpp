#include "Tonaro/Application/AllocatorPolicy.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

using namespace tonaro;

namespace {

constexpr size_t mebibyte = size_t(1) << 20;

// Bytes the allocator holds in blocks mapped on their own.
size_t mappedBytes() {
    return mallinfo2().hblkhd;
}

// A block the compiler cannot leave out: written to and handed to an opaque statement.
void* touchedBlock(size_t size) {
    void* block = std::malloc(size);
    std::memset(block, 1, size);
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

} // namespace

// The allocator as the desktop program sets it up. A session passes file after file through blocks of
// megabytes; once a large block was freed, glibc's own rule cuts every later block up to that size from the
// heaps, where freed pages stay with the process.
class AllocatorPolicyTests : public QObject {
    Q_OBJECT

  private slots:
    void largeBlocksStayMappedOnTheirOwnAfterALargerOneWasFreed() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer replaces the C library's allocator");
#endif
        QVERIFY(AllocatorPolicy::apply());
        // Freed, a block of this size would raise glibc's threshold to its size.
        std::free(touchedBlock(16 * mebibyte));

        for (size_t size : {2 * mebibyte, AllocatorPolicy::mappedBlockThreshold}) {
            const size_t before = mappedBytes();
            void* block = touchedBlock(size);
            QVERIFY2(mappedBytes() >= before + size, qPrintable(QString::number(size)));
            std::free(block);
            // Freed, its pages go back at once.
            QCOMPARE(mappedBytes(), before);
        }
    }
};

QTEST_GUILESS_MAIN(AllocatorPolicyTests)
#include "AllocatorPolicyTests.moc"
