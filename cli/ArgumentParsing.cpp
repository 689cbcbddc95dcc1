/*
 * Turns one command's syntax table into a parser, a help text and a usage line, so all three list
 * the same options. The constructor registers the table with Qt's parser, and parse must run
 * before the accessors mean anything: it either prints and gives an exit status or lets the caller
 * go on to read values. The help is built as rows of name and description, which nameWidth
 * measures and entries lays out in two columns.
 */
#include "cli/ArgumentParsing.h"

#include "cli/Commands.h"

#include <QTextStream>

#include <algorithm>

namespace tonaro::cli {

namespace {

// Help lines are wrapped to this width, as a terminal's default.
constexpr qsizetype lineWidth = 79;
constexpr qsizetype indent = 2;
// Names longer than this put their description on the next line instead of widening the column.
constexpr qsizetype widestNameColumn = 30;

const QString helpName = QStringLiteral("help");
const QString helpDescription = QStringLiteral("Muestra esta ayuda.");

QString optionNames(const OptionSpec& option) {
    QString text = "--" + option.name;
    if (!option.valueName.isEmpty())
        text += " <" + option.valueName + ">";
    return text;
}

// `description` word-wrapped into lines of at most `width` characters (a longer word gets a line alone).
QStringList wrapped(const QString& description, qsizetype width) {
    QStringList lines;
    QString line;
    // Skipping empty parts collapses runs of spaces, so a blank description gives no lines at all.
    for (const QString& word : description.split(' ', Qt::SkipEmptyParts)) {
        // The 1 is the joining space: at width 45 a line of 40 characters still takes a word of 4
        // (40 + 1 + 4 = 45), while a word of 5 starts a new line. The empty check keeps an
        // overlong first word from leaving a blank line before it.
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
    // Indent, name and a gap of 2: with a longest name of 18 the column is 2 + 18 + 2 = 22, which
    // leaves 79 - 22 = 57 characters for the description.
    const qsizetype column = indent + nameWidth + 2;
    QString text;
    for (const auto& [name, description] : rows) {
        QString line = QString(indent, ' ') + name;
        // True just for the names nameWidth left out. With `line` cleared, the first description
        // line gets padding alone in front.
        if (name.size() > nameWidth) {
            text += line + "\n";
            line.clear();
        }
        const QStringList lines = wrapped(description, std::max<qsizetype>(20, lineWidth - column));
        // A row without a description still shows its name, unless the branch above has already
        // written it.
        if (lines.isEmpty() && !line.isEmpty())
            text += line + "\n";
        for (const QString& part : lines) {
            text += line.leftJustified(column, ' ') + part + "\n";
            line.clear();
        }
    }
    return text;
}

QString argumentSyntax(const CommandSyntax::Argument& argument) {
    return argument.syntax.isEmpty() ? argument.name : argument.syntax;
}

} // namespace

OptionSpec OptionSpec::from(const QCommandLineOption& option, QString usageValue) {
    const QStringList defaults = option.defaultValues();
    // Just the first name and the first default are kept, so aliases are dropped; the option must
    // have at least one name.
    return {.name = option.names().front(),
            .valueName = option.valueName(),
            .help = option.description(),
            .defaultValue = defaults.isEmpty() ? QString() : defaults.front(),
            .usageValue = std::move(usageValue)};
}

CommandLine::CommandLine(CommandSyntax syntax) : syntax_(std::move(syntax)) {
    for (const OptionSpec& option : syntax_.options) {
        QCommandLineOption parsed(option.name, option.help, option.valueName, option.defaultValue);
        parser_.addOption(parsed);
    }
    parser_.addOption(QCommandLineOption({"h", helpName}, helpDescription));
    for (const auto& argument : syntax_.arguments)
        parser_.addPositionalArgument(argument.name, argument.description, argument.syntax);
}

std::optional<int> CommandLine::parse(const QStringList& arguments) {
    // Qt skips the first element as the program name, so one has to stand before the real
    // arguments. Unlike process(), parse() reports a failure instead of ending the process.
    if (!parser_.parse(QStringList{"tonaro-cli " + syntax_.command} + arguments)) {
        const QStringList unknown = parser_.unknownOptionNames();
        return usageError(!unknown.isEmpty() ? "Opción desconocida: " + unknown.join(", ")
                                             : QString("Falta el valor de una opción."));
    }
    // Tested after the errors, so an unknown option wins over --help.
    if (parser_.isSet(helpName)) {
        QTextStream(stdout) << helpText();
        return exitSuccess;
    }
    return std::nullopt;
}

int CommandLine::usageError(const QString& problem) const {
    QTextStream(stderr) << problem << "\nUso: " << usageLine() << "\n";
    return exitUsage;
}

QString CommandLine::usageLine() const {
    QString line = "tonaro-cli " + syntax_.command;
    for (const OptionSpec& option : syntax_.options) {
        QString shown = "--" + option.name;
        if (!option.valueName.isEmpty())
            shown += " " + (option.usageValue.isEmpty() ? option.valueName : option.usageValue);
        // Slips the option in before the closing bracket: " [--from SEGUNDOS]" becomes " [--from
        // SEGUNDOS --to SEGUNDOS]". After a repeatable option the line ends in "…", so this one
        // gets brackets of its own.
        if (option.goesWithPrevious && line.endsWith(']'))
            line.insert(line.size() - 1, " " + shown);
        else
            line += " [" + shown + "]" + (option.repeatable ? "…" : "");
    }
    for (const auto& argument : syntax_.arguments)
        line += " " + (argument.usageSyntax.isEmpty() ? argumentSyntax(argument) : argument.usageSyntax);
    return line;
}

QString CommandLine::helpText() const {
    QString text = "Uso: tonaro-cli " + syntax_.command + " [opciones]";
    for (const auto& argument : syntax_.arguments)
        text += " " + argumentSyntax(argument);
    text += "\n";
    if (!syntax_.description.isEmpty())
        text += syntax_.description + "\n";
    HelpRows options, arguments;
    for (const OptionSpec& option : syntax_.options)
        options.emplace_back(optionNames(option), option.help);
    options.emplace_back("-h, --" + helpName, helpDescription);
    for (const auto& argument : syntax_.arguments)
        arguments.emplace_back(argument.name, argument.description);
    // Measured over both tables so that their descriptions start in the same column.
    const qsizetype width = nameWidth(options + arguments);
    text += "\nOpciones:\n" + entries(options, width);
    if (!arguments.isEmpty())
        text += "\nArgumentos:\n" + entries(arguments, width);
    return text;
}

} // namespace tonaro::cli
