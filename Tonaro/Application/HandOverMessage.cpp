/*
 * Packs a list of paths into one length-prefixed byte string and parses it back. The reader keeps
 * no state: the caller passes the whole buffer again after each arrival, until the status is no
 * longer incomplete.
 */
#include "Tonaro/Application/HandOverMessage.h"

#include <QtEndian>

namespace tonaro {

namespace {

void appendLength(QByteArray& bytes, uint32_t length) {
    char buffer[4];
    qToBigEndian(length, buffer);
    bytes.append(buffer, 4);
}

uint32_t lengthAt(const QByteArray& bytes, qsizetype offset) {
    return qFromBigEndian<uint32_t>(bytes.constData() + offset);
}

} // namespace

// The single path "/a" gives a 6-byte body (a length of 2 in four bytes, then two bytes) and a
// 10-byte message.
QByteArray HandOverMessage::encode(const std::vector<std::filesystem::path>& files) {
    QByteArray body;
    for (const std::filesystem::path& file : files) {
        const std::string& bytes = file.native();
        appendLength(body, static_cast<uint32_t>(bytes.size()));
        body.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    QByteArray message;
    appendLength(message, static_cast<uint32_t>(body.size()));
    message.append(body);
    return message;
}

HandOverMessage::Reading HandOverMessage::read(const QByteArray& received) {
    const Reading malformed{Status::malformed, {}};
    if (received.size() < 4)
        return {};
    const uint32_t bodySize = lengthAt(received, 0);
    // Checked as soon as the prefix is in, so an oversized message is refused without waiting for
    // its body.
    if (bodySize > maximumBodySize)
        return malformed;
    const qsizetype end = 4 + static_cast<qsizetype>(bodySize);
    if (received.size() < end)
        return {};
    if (received.size() > end)
        return malformed;

    Reading reading{Status::complete, {}};
    qsizetype offset = 4;
    while (offset < end) {
        // Fewer than four bytes left cannot hold a length, and lengthAt would read past the body.
        if (end - offset < 4)
            return malformed;
        const uint32_t length = lengthAt(received, offset);
        offset += 4;
        if (length == 0 || length > static_cast<uint32_t>(end - offset))
            return malformed;
        const std::string text(received.constData() + offset, length);
        offset += length;
        if (text.find('\0') != std::string::npos)
            return malformed;
        std::filesystem::path file(text);
        if (!file.is_absolute())
            return malformed;
        reading.files.push_back(std::move(file));
    }
    return reading;
}

} // namespace tonaro
