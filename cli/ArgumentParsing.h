#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tonaro::cli {

// What one command ("analyze", …) accepts, for its parser and for its help.
struct CommandSyntax {
    struct Argument {
        QString name;
        QString description;
        // How the usage line shows it ("RUTA…"); the name when empty.
        QString syntax = {};
    };
    QString command;
    QString description;
    QList<QCommandLineOption> options;
    QList<Argument> arguments;
};

// Adds the syntax's options and arguments to `parser` and parses the arguments that follow the command name;
// returns the Spanish usage problem (an unknown option or a missing value) when they do not parse.
std::optional<QString> parseArguments(QCommandLineParser& parser, const CommandSyntax& syntax,
                                      const QStringList& arguments);

// The command's help in Spanish: "Uso: tonaro-cli analyze [opciones] ARCHIVO", the description, "Opciones:"
// and "Argumentos:" with their descriptions. Written here because QCommandLineParser's own help has English
// headings unless a translation file happens to be installed.
QString helpText(const CommandSyntax& syntax);

} // namespace tonaro::cli
