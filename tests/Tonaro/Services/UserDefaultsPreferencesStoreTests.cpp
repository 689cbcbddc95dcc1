/*
 * Runs the preferences store against a real INI file in a temporary folder and checks both
 * directions: what save() leaves under the settings key, and what load() makes of values put there
 * by hand. The tests keep their own pointer to the QSettings object, so they can look at the raw
 * bytes beside the record the store returns. A capturing log sink shows which bad inputs are
 * reported and which pass silently. init() must run first, since makeStore() hands the current
 * sink to the logger.
 */
#include "Tonaro/Services/UserDefaultsPreferencesStore.h"
#include "support/CapturingLogSink.h"

#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace tonaro;

namespace {

// The tests use this key directly, past the store, so it has to be the key the store itself uses.
// With a different one the raw checks would read an empty value.
const QString key = QStringLiteral("userPreferences.v1");

} // namespace

class UserDefaultsPreferencesStoreTests : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // Replaced before each test, so counts of log lines cover only the stores built in that test.
    std::shared_ptr<tonaro::testing::CapturingLogSink> sink;

    QString settingsPath() const { return folder.filePath(QStringLiteral("defaults.ini")); }
    std::shared_ptr<QSettings> openSettings() const {
        return std::make_shared<QSettings>(settingsPath(), QSettings::IniFormat);
    }
    // The caller keeps its own shared pointer to the settings and can inspect or overwrite the raw
    // value while the store is in use.
    UserDefaultsPreferencesStore makeStore(std::shared_ptr<QSettings> settings) {
        return UserDefaultsPreferencesStore(std::move(settings), Logger("Preferences", sink));
    }

  private slots:
    void init() {
        // The temporary folder lives as long as the whole test object, so a record left by one
        // test or data row would otherwise be loaded by the next.
        QFile::remove(settingsPath());
        sink = std::make_shared<tonaro::testing::CapturingLogSink>();
    }

    // Each of the six fields gets a value other than the factory one (for example log2 13 instead
    // of 11), so a field lost on the way would come back as its default and fail the comparison.
    void aSavedRecordLoadsBackInALaterProcess() {
        UserPreferences preferences;
        preferences.palette = SpectrogramPalette::glacier;
        preferences.window = WindowFunction::blackmanHarris;
        preferences.fftSize = FFTSize(13);
        preferences.decibelRange = DecibelRange(-10, -95);
        preferences.usesLogarithmicFrequency = true;
        preferences.showsQualityPanel = false;
        {
            auto settings = openSettings();
            makeStore(settings).save(preferences);
            // sync() writes the record out and the end of the scope drops this QSettings object,
            // so the second one plays the part of a later program start.
            settings->sync();
        }
        auto reopened = openSettings();
        // The type matters as much as the content: load() ignores a record stored as a string.
        QCOMPARE(reopened->value(key).typeId(), QMetaType::QByteArray);
        auto stored = nlohmann::json::parse(reopened->value(key).toByteArray().toStdString());
        QCOMPARE(stored.size(), size_t(6));
        // The size is stored as its exponent inside an object: 13 stands for 2^13 = 8192 points.
        QCOMPARE(stored["fftSize"].dump(), std::string(R"({"log2":13})"));
        QVERIFY(makeStore(reopened).load() == preferences);
        QVERIFY(sink->lines.empty());
    }

    void theFactoryRecordIsWrittenInItsDocumentedForm() {
        auto settings = openSettings();
        makeStore(settings).save(UserPreferences{});
        // Both sides are parsed before they are compared, so key order and spacing do not count.
        auto written = nlohmann::json::parse(settings->value(key).toByteArray().toStdString());
        auto expected = nlohmann::json::parse(
            R"({"palette":"spectrum","window":"hann","fftSize":{"log2":11},"decibelRange":{"upper":0,"lower":-120},"usesLogarithmicFrequency":false,"showsQualityPanel":true})");
        QVERIFY2(written == expected, written.dump().c_str());
    }

    void missingOrNonBinaryValuesGiveTheFactoryRecordSilently() {
        auto settings = openSettings();
        QVERIFY(makeStore(settings).load() == UserPreferences{});
        // This is JSON, but held in a string. If load() parsed it, the missing keys would produce
        // an error line, so the empty sink shows that it was passed over.
        settings->setValue(key, QStringLiteral(R"({"palette":"sox"})"));
        QVERIFY(makeStore(settings).load() == UserPreferences{});
        QVERIFY(sink->lines.empty());
    }

    void corruptRecordsGiveTheFactoryRecordWithOneErrorLine_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Most rows damage one spot of this record. Its palette is not the factory's, so where it
        // is left in place, a load that kept the good fields would be noticed.
        const QByteArray valid =
            R"({"palette":"sox","window":"hann","fftSize":{"log2":11},"decibelRange":{"upper":0,"lower":-120},"usesLogarithmicFrequency":false,"showsQualityPanel":true})";
        QTest::newRow("malformed") << QByteArray("{\"palette\": ");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("missing showsQualityPanel")
            << QByteArray(valid).replace(R"(,"showsQualityPanel":true)", "");
        QTest::newRow("unknown palette") << QByteArray(valid).replace("\"sox\"", "\"rainbow\"");
        QTest::newRow("unknown window") << QByteArray(valid).replace("\"hann\"", "\"kaiser\"");
        QTest::newRow("flag as string") << QByteArray(valid).replace("false", "\"false\"");
        // The closing brace in the search text ties the replacement to the log2 value.
        QTest::newRow("fractional transform size") << QByteArray(valid).replace("11}", "11.5}");
        // 1e30 is a valid JSON number but far above the largest int64_t, about 9.2e18. The next
        // row does the same to float, whose limit is about 3.4e38.
        QTest::newRow("transform size beyond 64 bits") << QByteArray(valid).replace("11}", "1e30}");
        QTest::newRow("level beyond float") << QByteArray(valid).replace("-120", "-1e300");
    }
    void corruptRecordsGiveTheFactoryRecordWithOneErrorLine() {
        QFETCH(QByteArray, bytes);
        auto settings = openSettings();
        settings->setValue(key, bytes);
        QVERIFY(makeStore(settings).load() == UserPreferences{});
        QCOMPARE(sink->lines.size(), size_t(1));
        QVERIFY(sink->lines[0].level == LogLevel::error);
        QCOMPARE(sink->lines[0].category, std::string("Preferences"));
        QVERIFY(QString::fromStdString(sink->lines[0].message)
                    .startsWith(QStringLiteral("Preferencias corruptas, se usan las de fábrica: ")));
        // The bad value stays until the next save.
        QCOMPARE(settings->value(key).toByteArray(), bytes);
        // Loading never repairs the stored bytes; a save does, even when it writes the factory
        // values.
        makeStore(settings).save(UserPreferences{});
        QVERIFY(settings->value(key).toByteArray() != bytes);
    }

    void extraKeysAreIgnoredAndAbsurdValuesAreTakenAsStored() {
        auto settings = openSettings();
        settings->setValue(
            key,
            QByteArray(
                R"({"theme":"dark","palette":"magma","window":"hamming","fftSize":{"log2":40},"decibelRange":{"upper":-150,"lower":0},"usesLogarithmicFrequency":true,"showsQualityPanel":false})"));
        // Only the form of a record is checked on load. An exponent of 40 and an upper level of
        // -150 below a lower level of 0 come back unchanged, with no log line.
        auto loaded = makeStore(settings).load();
        QVERIFY(sink->lines.empty());
        QVERIFY(loaded.palette == SpectrogramPalette::magma);
        QVERIFY(loaded.window == WindowFunction::hamming);
        QCOMPARE(loaded.fftSize.log2, int64_t(40));
        QCOMPARE(loaded.decibelRange.upper, -150.0f);
        QCOMPARE(loaded.decibelRange.lower, 0.0f);
        QVERIFY(loaded.usesLogarithmicFrequency);
        QVERIFY(!loaded.showsQualityPanel);
    }

    void aRecordThatCannotBeEncodedLeavesThePreviousValue() {
        auto settings = openSettings();
        auto store = makeStore(settings);
        store.save(UserPreferences{});
        QByteArray before = settings->value(key).toByteArray();
        UserPreferences broken;
        // JSON has no way to write NaN, so this record cannot be encoded.
        broken.decibelRange = DecibelRange::unclamped(std::numeric_limits<float>::quiet_NaN(), -120);
        store.save(broken);
        // save() must find the problem before it touches the settings; the good record written
        // earlier stays byte for byte.
        QCOMPARE(settings->value(key).toByteArray(), before);
        QCOMPARE(sink->lines.size(), size_t(1));
        QVERIFY(QString::fromStdString(sink->lines[0].message)
                    .startsWith(QStringLiteral("No se pudieron guardar las preferencias: ")));
    }
};

QTEST_MAIN(UserDefaultsPreferencesStoreTests)
#include "UserDefaultsPreferencesStoreTests.moc"
