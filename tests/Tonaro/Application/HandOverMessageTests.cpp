/*
 * Checks the byte format in which one launch passes absolute file paths to another, using
 * HandOverMessage's encode and read. Encoded lists make the round trip, whole and cut short, while
 * the malformed cases are built by hand from the helpers below, so that lengths and contents can
 * disagree. An incomplete message may still be finished by more bytes; a malformed one is refused
 * and yields no files.
 */
#include "Tonaro/Application/HandOverMessage.h"

#include <QTest>
#include <QtEndian>

using namespace tonaro;
using Paths = std::vector<std::filesystem::path>;

namespace {

QByteArray bigEndian(uint32_t value) {
    // The four bytes must exist before the value is written into them, as qToBigEndian fills the
    // buffer without growing it.
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A message built by hand: the body length, then each entry as given.
QByteArray message(const QList<QByteArray>& entries) {
    // For one entry "/a" the body is 00 00 00 02 and the two characters, six bytes, so the message
    // starts with 00 00 00 06.
    QByteArray body;
    for (const QByteArray& entry : entries)
        body += bigEndian(static_cast<uint32_t>(entry.size())) + entry;
    return bigEndian(static_cast<uint32_t>(body.size())) + body;
}

} // namespace

// The hand-over between two launches: what one sends the other reads back exactly; a message is read only
// once whole, and anything out of shape is refused rather than guessed at.
class HandOverMessageTests : public QObject {
    Q_OBJECT

  private slots:
    void pathsComeBackAsSentEvenInPieces() {
        const Paths files{"/música/Ñandú — «live».flac", "/tmp/a b/c.wav", "/"};
        const QByteArray bytes = HandOverMessage::encode(files);
        // Cuts run from no bytes at all to one byte short of the whole, so even empty input counts
        // as incomplete, not malformed.
        for (qsizetype cut = 0; cut < bytes.size(); ++cut)
            QCOMPARE(HandOverMessage::read(bytes.left(cut)).status, HandOverMessage::Status::incomplete);
        const HandOverMessage::Reading reading = HandOverMessage::read(bytes);
        QCOMPARE(reading.status, HandOverMessage::Status::complete);
        QCOMPARE(reading.files, files);
    }

    void anEmptyListIsAWholeMessage() {
        const HandOverMessage::Reading reading = HandOverMessage::read(HandOverMessage::encode({}));
        QCOMPARE(reading.status, HandOverMessage::Status::complete);
        QVERIFY(reading.files.empty());
    }

    void malformedMessagesAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("relative path") << message({"music/a.flac"});
        QTest::newRow("empty path") << message({""});
        // The explicit size keeps the byte after the NUL; without it the array would end at "/a".
        QTest::newRow("NUL inside a path") << message({QByteArray("/a\0b", 4)});
        // The body is 8 bytes as announced, 4 of length and 4 of text, but the entry claims 100.
        QTest::newRow("entry overruns the body") << bigEndian(8) + bigEndian(100) + QByteArray("/a.f");
        QTest::newRow("body ends inside a length") << bigEndian(2) + QByteArray("\0\0", 2);
        QTest::newRow("bytes after the message") << message({"/a.flac"}) + "x";
        // Only the length is sent: it must be refused at once, without waiting for a body.
        QTest::newRow("body over the limit") << bigEndian(HandOverMessage::maximumBodySize + 1);
        // The letters "hell" read as the length 0x68656c6c, over 1.7 billion, so the answer is
        // malformed rather than incomplete.
        QTest::newRow("text instead of a message") << QByteArray("hello, are you there?");
    }

    void malformedMessagesAreRefused() {
        QFETCH(QByteArray, bytes);
        const HandOverMessage::Reading reading = HandOverMessage::read(bytes);
        QCOMPARE(reading.status, HandOverMessage::Status::malformed);
        QVERIFY(reading.files.empty());
    }
};

QTEST_GUILESS_MAIN(HandOverMessageTests)
#include "HandOverMessageTests.moc"
