#include "cli/Commands.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

int usage() {
    QTextStream(stderr) << "Uso: tonaro-cli <info|analyze|scan|png> [opciones] ARCHIVO…\n"
                           "Use «tonaro-cli ORDEN --help» para ver las opciones de cada orden.\n";
    return tonaro::cli::exitUsage;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("tonaro-cli");
    QCoreApplication::setOrganizationDomain("tonaro.org");
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return usage();
    const QString command = arguments.at(1);
    QStringList rest = arguments.mid(2);
    if (command == "info")
        return tonaro::cli::runInfo(rest);
    if (command == "analyze")
        return tonaro::cli::runAnalyze(rest);
    if (command == "scan")
        return tonaro::cli::runScan(rest);
    if (command == "png")
        return tonaro::cli::runPng(rest);
    return usage();
}
