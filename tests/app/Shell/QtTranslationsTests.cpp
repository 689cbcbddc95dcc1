#include "Tonaro/Services/FileDialogPicker.h"
#include "app/Shell/QtTranslations.h"
#include "support/TemporaryDirectory.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tonaro;
using namespace tonaro::testing;

// Qt's own texts (standard buttons, the file dialogs, the text fields' menus, the command line's complaints)
// read Spanish while the translations are installed, whatever the system's language, and English again once
// they are gone.
class QtTranslationsTests : public QObject {
    Q_OBJECT

    static QString cancel() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

  private slots:
    void qtTextsReadSpanish_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("spanish");
        QTest::newRow("standard button") << "QPlatformTheme"
                                         << "Cancel"
                                         << "Cancelar";
        QTest::newRow("standard button, save") << "QPlatformTheme"
                                               << "Save"
                                               << "Guardar";
        QTest::newRow("file dialog") << "QFileDialog"
                                     << "Look in:"
                                     << "Ver en:";
        QTest::newRow("file dialog, name") << "QFileDialog"
                                           << "File &name:"
                                           << "&Nombre de fichero:";
        QTest::newRow("text field menu") << "QLineEdit"
                                         << "&Undo"
                                         << "&Deshacer";
        QTest::newRow("command line") << "QCommandLineParser"
                                      << "Unknown option '%1'."
                                      << "Opción desconocida «%1».";
    }

    void qtTextsReadSpanish() {
        QFETCH(QString, context);
        QFETCH(QString, english);
        QFETCH(QString, spanish);
        const QByteArray contextBytes = context.toUtf8();
        const QByteArray englishBytes = english.toUtf8();
        QCOMPARE(QCoreApplication::translate(contextBytes, englishBytes), english);
        {
            const QtTranslations translations(*qApp);
            QCOMPARE(translations.installed(), QStringList({"qtbase", "qtdeclarative"}));
            QCOMPARE(QCoreApplication::translate(contextBytes, englishBytes), spanish);
        }
        QCOMPARE(QCoreApplication::translate(contextBytes, englishBytes), english);
    }

    // A panel made while the translations are installed: its labels and buttons.
    void theFileDialogReadsSpanish() {
        const QtTranslations translations(*qApp);
        const auto dialog = FileDialogPicker::reportDestinationDialog("Biblioteca.csv");
        auto* lookIn = dialog->findChild<QLabel*>("lookInLabel");
        auto* fileName = dialog->findChild<QLabel*>("fileNameLabel");
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        QVERIFY(lookIn && fileName && buttons);
        QCOMPARE(lookIn->text(), QString("Ver en:"));
        QCOMPARE(fileName->text(), QString("&Nombre de fichero:"));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("Cancelar"));
        QCOMPARE(buttons->button(QDialogButtonBox::Save)->text(), QString("&Guardar"));
    }

    // Without Qt's catalogues the texts stay English rather than failing.
    void missingCataloguesLeaveEnglish() {
        TemporaryDirectory empty;
        const QtTranslations translations(*qApp, QString::fromStdString(empty.path().string()));
        QVERIFY(translations.installed().isEmpty());
        QCOMPARE(cancel(), QString("Cancel"));
    }
};

int main(int argc, char* argv[]) {
    // Not a Spanish system: the translations must not depend on it.
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    // No window is shown: the dialogs are only built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QtTranslationsTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "QtTranslationsTests.moc"
