#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How every command reads its arguments: a table of its options and arguments (CommandSyntax), from which
// CommandLine parses the command line, writes --help and the usage line printed after a usage error.
namespace tonaro::cli {

// One option of a command: "--name" alone, or "--name VALUE".
struct OptionSpec {
    QString name;
    // The value's placeholder ("PUNTOS"); empty for an option that takes no value.
    QString valueName = {};
    QString help = {};
    // The value when the option is absent.
    QString defaultValue = {};
    // How the value shows in the usage line when not as valueName ("hann|hamming|blackmanHarris").
    QString usageValue = {};
    // Given more than once; the usage line adds "…".
    bool repeatable = false;
    // Given only with the option before it: the usage line shows both in one pair of brackets
    // ("[--from SEGUNDOS --to SEGUNDOS]").
    bool goesWithPrevious = false;

    // The description of an option made elsewhere (the settings and decoder options).
    static OptionSpec from(const QCommandLineOption& option, QString usageValue = {});
};

// What one command ("analyze", …) accepts. Every command also takes -h/--help, added here.
struct CommandSyntax {
    struct Argument {
        QString name;
        QString description;
        // How the usage lines show it ("RUTA…"); the name when empty.
        QString syntax = {};
        // How the usage line printed after a usage error shows it, when not as `syntax` ("SALIDA.png").
        QString usageSyntax = {};
    };
    QString command;
    QString description;
    QList<OptionSpec> options;
    QList<Argument> arguments;
};

// A command's command line parsed by its syntax.
class CommandLine {
  public:
    explicit CommandLine(CommandSyntax syntax);

    // Parses the arguments that follow the command name. Returns the exit status when the command is done:
    // after printing the help (asked with -h or --help) or a usage error (an unknown option, a missing
    // value); nothing when the command goes on.
    std::optional<int> parse(const QStringList& arguments);

    bool isSet(const QString& name) const { return parser_.isSet(name); }
    QString value(const QString& name) const { return parser_.value(name); }
    QStringList values(const QString& name) const { return parser_.values(name); }
    QStringList positionalArguments() const { return parser_.positionalArguments(); }
    // For the readers of the shared options (SettingsOptions, DecoderOption).
    const QCommandLineParser& parser() const { return parser_; }

    // Prints `problem` and the usage line listing every option to standard error; returns the usage status.
    int usageError(const QString& problem) const;

    // "tonaro-cli report [--csv ARCHIVO] [--jsonl] [--root-map ANTES=AHORA]… PARTE.jsonl…".
    QString usageLine() const;
    // The command's help in Spanish: "Uso: tonaro-cli analyze [opciones] ARCHIVO", the description,
    // "Opciones:" and "Argumentos:" with their descriptions. Written here because QCommandLineParser's own
    // help has English headings unless a translation file happens to be installed.
    QString helpText() const;

  private:
    CommandSyntax syntax_;
    QCommandLineParser parser_;
};

} // namespace tonaro::cli
