#include "cli/ArgumentParsing.h"

namespace tonaro::cli {

std::optional<QString> parseArguments(QCommandLineParser& parser, const QString& command,
                                      const QStringList& arguments) {
    if (parser.parse(QStringList{"tonaro-cli " + command} + arguments))
        return std::nullopt;
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return "Opción desconocida: " + unknown.join(", ");
    return QString("Falta el valor de una opción.");
}

} // namespace tonaro::cli
