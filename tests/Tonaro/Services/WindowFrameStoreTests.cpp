/*
 * Checks that window sizes and their flag survive in an INI file under one entry per window name,
 * and that bad sizes are refused on both sides: frame() answers with no value for a record it
 * cannot use, and save() leaves the earlier record alone when given an unusable size.
 */
#include "Tonaro/Services/WindowFrameStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tonaro;

class WindowFrameStoreTests : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

    std::shared_ptr<QSettings> openSettings() const {
        return std::make_shared<QSettings>(folder.filePath(QStringLiteral("frames.ini")), QSettings::IniFormat);
    }

  private slots:
    // The folder is shared by all tests here, so frames saved by an earlier one have to be
    // cleared.
    void init() { openSettings()->clear(); }

    void framesComeBackPerWindowInALaterProcess() {
        {
            // The two windows differ in size and flag, so records mixed up between names would
            // show.
            WindowFrameStore store(openSettings());
            store.save("main", {QSize(1000, 700), false});
            store.save("library", {QSize(1300, 900), true});
        }
        WindowFrameStore later(openSettings());
        QCOMPARE(later.frame("main"), std::optional(WindowFrame{QSize(1000, 700), false}));
        QCOMPARE(later.frame("library"), std::optional(WindowFrame{QSize(1300, 900), true}));
        QCOMPARE(later.frame("other"), std::nullopt);
    }

    void unusableRecordsAreNoFrame_data() {
        QTest::addColumn<QVariant>("width");
        QTest::addColumn<QVariant>("height");
        QTest::newRow("text") << QVariant("ancho") << QVariant(700);
        QTest::newRow("zero") << QVariant(0) << QVariant(700);
        QTest::newRow("negative") << QVariant(1000) << QVariant(-5);
        QTest::newRow("too large") << QVariant(1000) << QVariant(40000);
        // An invalid QVariant marks a key that is not written at all.
        QTest::newRow("height missing") << QVariant(1000) << QVariant();
    }

    void unusableRecordsAreNoFrame() {
        QFETCH(QVariant, width);
        QFETCH(QVariant, height);
        auto settings = openSettings();
        settings->setValue("windowFrames/main/width", width);
        if (height.isValid())
            settings->setValue("windowFrames/main/height", height);
        QCOMPARE(WindowFrameStore(settings).frame("main"), std::nullopt);
    }

    void aFrameWithoutAUsableSizeIsNotStored() {
        WindowFrameStore store(openSettings());
        store.save("main", {QSize(1000, 700), true});
        // A zero width and the default QSize(), which is -1 by -1, are both turned down. The flag
        // is false here and true in the kept record, so a save that wrote only the flag would be
        // caught too.
        store.save("main", {QSize(0, 700), false});
        store.save("main", {QSize(), false});
        QCOMPARE(store.frame("main"), std::optional(WindowFrame{QSize(1000, 700), true}));
    }
};

QTEST_GUILESS_MAIN(WindowFrameStoreTests)
#include "WindowFrameStoreTests.moc"
