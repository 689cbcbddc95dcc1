#include "cli/Commands.h"

#include <QTextStream>

namespace tonaro::cli {

int runAnalyze(const QStringList&) {
    QTextStream(stderr) << "Esta orden todavía no está disponible.\n";
    return exitUsage;
}

} // namespace tonaro::cli
