#include "cli/CommandLineLogSink.h"
#include "cli/Commands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstring>
#include <memory>

namespace {

constexpr const char* usageText = "Uso: tonaro-cli <info|analyze|scan|png> [opciones] ARCHIVO…\n"
                                  "       tonaro-cli report [opciones] PARTE.jsonl…\n"
                                  "       tonaro-cli compare [opciones] A B\n"
                                  "       tonaro-cli --version\n"
                                  "Use «tonaro-cli ORDEN --help» para ver las opciones de cada orden.\n";

int usage() {
    QTextStream(stderr) << usageText;
    return tonaro::cli::exitUsage;
}

} // namespace

int main(int argc, char** argv) {
    // Qt's own warnings (QStandardPaths without XDG_RUNTIME_DIR, …) are debug lines, not noise on standard
    // error; installed first, as the application's construction already emits some.
    qInstallMessageHandler(tonaro::cli::CommandLineLogSink::qtMessageHandler);
    // The poster of "png" draws text, which needs the GUI application and its fonts; no window is shown, so
    // the off-screen platform serves, with or without a display.
    const bool drawsPictures = argc > 1 && std::strcmp(argv[1], "png") == 0;
    if (drawsPictures && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> application =
        drawsPictures ? std::make_unique<QGuiApplication>(argc, argv)
                      : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName("tonaro-cli");
    QCoreApplication::setOrganizationDomain("tonaro.org");
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return usage();
    const QString command = arguments.at(1);
    if (command == "--version") {
        // The project's version, handed over by the build.
        QTextStream(stdout) << "tonaro-cli " TONARO_VERSION "\n";
        return tonaro::cli::exitSuccess;
    }
    if (command == "--help" || command == "-h") {
        QTextStream(stdout) << usageText;
        return tonaro::cli::exitSuccess;
    }
    QStringList rest = arguments.mid(2);
    if (command == "info")
        return tonaro::cli::runInfo(rest);
    if (command == "analyze")
        return tonaro::cli::runAnalyze(rest);
    if (command == "scan")
        return tonaro::cli::runScan(rest);
    if (command == "png")
        return tonaro::cli::runPng(rest);
    if (command == "report")
        return tonaro::cli::runReport(rest);
    if (command == "compare")
        return tonaro::cli::runCompare(rest);
    return usage();
}
