#pragma once

#include <QString>

#include <cstdio>
#include <string>

namespace tonaro::cli {

// Text bound for standard output or standard error. On a terminal, the control characters a file name (or
// anything read from a file) may hold are shown as octal escapes such as \033, as ls shows them, so that a
// name cannot retitle, move or clear the user's screen; to a pipe or a file the text goes out exact.
class TerminalText {
  public:
    explicit TerminalText(std::FILE* stream);

    // A name or other value: on a terminal every control character is escaped, line breaks and tabs too.
    QString value(const QString& text) const { return terminal_ ? escaped(text, false) : text; }
    // Lines of the tool's own text with values inside: line feeds kept, every other control escaped.
    QString lines(const QString& text) const { return terminal_ ? escaped(text, true) : text; }
    // The same for bytes meant to go out as they are (a message that may quote a name that is not UTF-8).
    std::string lines(const std::string& text) const {
        return terminal_ ? escaped(QString::fromStdString(text), true).toStdString() : text;
    }

    // C0 controls, DEL and the C1 controls (U+0080…U+009F, which some terminals obey too) as a backslash and
    // three octal digits per UTF-8 byte.
    static QString escaped(const QString& text, bool keepLineFeeds);

  private:
    bool terminal_;
};

} // namespace tonaro::cli
