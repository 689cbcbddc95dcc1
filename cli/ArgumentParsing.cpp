#include "cli/ArgumentParsing.h"

#include <algorithm>

namespace tonaro::cli {

namespace {

// Help lines are wrapped to this width, as a terminal's default.
constexpr qsizetype lineWidth = 79;
constexpr qsizetype indent = 2;
// Names longer than this put their description on the next line instead of widening the column.
constexpr qsizetype widestNameColumn = 30;

QString optionNames(const QCommandLineOption& option) {
    QStringList names;
    for (const QString& name : option.names())
        names << (name.size() == 1 ? "-" : "--") + name;
    QString text = names.join(", ");
    if (!option.valueName().isEmpty())
        text += " <" + option.valueName() + ">";
    return text;
}

// `description` word-wrapped into lines of at most `width` characters (a longer word gets a line alone).
QStringList wrapped(const QString& description, qsizetype width) {
    QStringList lines;
    QString line;
    for (const QString& word : description.split(' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? "" : " ") + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

using HelpRows = QList<std::pair<QString, QString>>;

// The width of the name column shared by options and arguments.
qsizetype nameWidth(const HelpRows& rows) {
    qsizetype width = 0;
    for (const auto& [name, description] : rows)
        if (name.size() <= widestNameColumn)
            width = std::max(width, name.size());
    return width;
}

// "  name    description", the description wrapped and its continuation lines aligned with its start.
QString entries(const HelpRows& rows, qsizetype nameWidth) {
    const qsizetype column = indent + nameWidth + 2;
    QString text;
    for (const auto& [name, description] : rows) {
        QString line = QString(indent, ' ') + name;
        if (name.size() > nameWidth) {
            text += line + "\n";
            line.clear();
        }
        const QStringList lines = wrapped(description, std::max<qsizetype>(20, lineWidth - column));
        if (lines.isEmpty() && !line.isEmpty())
            text += line + "\n";
        for (const QString& part : lines) {
            text += line.leftJustified(column, ' ') + part + "\n";
            line.clear();
        }
    }
    return text;
}

} // namespace

std::optional<QString> parseArguments(QCommandLineParser& parser, const CommandSyntax& syntax,
                                      const QStringList& arguments) {
    parser.addOptions(syntax.options);
    for (const auto& argument : syntax.arguments)
        parser.addPositionalArgument(argument.name, argument.description, argument.syntax);
    if (parser.parse(QStringList{"tonaro-cli " + syntax.command} + arguments))
        return std::nullopt;
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return "Opción desconocida: " + unknown.join(", ");
    return QString("Falta el valor de una opción.");
}

QString helpText(const CommandSyntax& syntax) {
    QString usage = "Uso: tonaro-cli " + syntax.command;
    if (!syntax.options.isEmpty())
        usage += " [opciones]";
    for (const auto& argument : syntax.arguments)
        usage += " " + (argument.syntax.isEmpty() ? argument.name : argument.syntax);
    QString text = usage + "\n";
    if (!syntax.description.isEmpty())
        text += syntax.description + "\n";
    HelpRows options, arguments;
    for (const auto& option : syntax.options)
        options.emplace_back(optionNames(option), option.description());
    for (const auto& argument : syntax.arguments)
        arguments.emplace_back(argument.name, argument.description);
    const qsizetype width = nameWidth(options + arguments);
    if (!options.isEmpty())
        text += "\nOpciones:\n" + entries(options, width);
    if (!arguments.isEmpty())
        text += "\nArgumentos:\n" + entries(arguments, width);
    return text;
}

} // namespace tonaro::cli
