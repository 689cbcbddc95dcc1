/*
 * Checks once, at construction, whether the stream is a terminal, and rewrites control characters
 * as octal escapes.
 */
#include "cli/TerminalText.h"

#include <unistd.h>

namespace tonaro::cli {

TerminalText::TerminalText(std::FILE* stream) : terminal_(isatty(fileno(stream)) == 1) {}

QString TerminalText::escaped(const QString& text, bool keepLineFeeds) {
    auto isControl = [](char16_t unit) { return unit < 0x20 || (unit >= 0x7f && unit <= 0x9f); };
    QString result;
    result.reserve(text.size());
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (!isControl(unit) || (keepLineFeeds && unit == u'\n')) {
            result += character;
            continue;
        }
        // U+009B is 0xC2 0x9B in UTF-8 and comes out as \302\233; the cast keeps such bytes from
        // turning negative.
        for (const char byte : QString(character).toUtf8())
            result += QStringLiteral("\\%1").arg(static_cast<unsigned char>(byte), 3, 8, QChar(u'0'));
    }
    return result;
}

} // namespace tonaro::cli
