/*
 * Checks how user preferences are kept as one JSON record in a QSettings value, and what a load
 * gives when that record is absent, damaged, incomplete or out of range. The tests save through a
 * store or plant raw bytes under the key, load again, and compare both the preferences and the
 * captured log lines, which separate silent fallbacks from reported ones. The INI file and the log
 * sink are shared by the class, and init() renews both before a test runs. Two tests instead point
 * XDG_CONFIG_HOME at a temporary folder to reach the standard settings file, one of them together
 * with the window frame store.
 */
#include "Tonaro/Services/SettingsPreferencesStore.h"
#include "Tonaro/Services/WindowFrameStore.h"
#include "support/CapturingLogSink.h"
#include "support/NamedPipeWatch.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

#include <optional>

#include <sys/stat.h>

using namespace tonaro;

namespace {

// The tests read and plant raw records under this key, so it has to equal the one the store uses.
// With a different key the planted records would count as absent.
const QString key = QStringLiteral("userPreferences.v1");

} // namespace

class SettingsPreferencesStoreTests : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    // Replaced by init(), so a store made by makeStore reports to the sink of the running test and
    // the number of lines starts at zero.
    std::shared_ptr<tonaro::testing::CapturingLogSink> sink;

    QString settingsPath() const { return folder.filePath(QStringLiteral("defaults.ini")); }
    // The INI format with an explicit path keeps the tests away from the settings of the user who
    // runs them.
    std::shared_ptr<QSettings> openSettings() const {
        return std::make_shared<QSettings>(settingsPath(), QSettings::IniFormat);
    }
    // The settings are passed as a shared pointer, so a test can keep its own copy and look at the
    // raw value after a temporary store is gone.
    SettingsPreferencesStore makeStore(std::shared_ptr<QSettings> settings) {
        return SettingsPreferencesStore(std::move(settings), Logger("Preferences", sink));
    }

  private slots:
    // Qt Test calls this before each test function and each data row. Without it a record left by
    // one row would be found by the next.
    void init() {
        QFile::remove(settingsPath());
        sink = std::make_shared<tonaro::testing::CapturingLogSink>();
    }

    void aSavedRecordLoadsBackInALaterProcess() {
        // Each field gets a value that differs from the factory record, so a field that was not
        // written or not read back would show in the comparison at the end.
        UserPreferences preferences;
        preferences.palette = SpectrogramPalette::glacier;
        preferences.window = WindowFunction::blackmanHarris;
        preferences.fftSize = FFTSize(13);
        preferences.decibelRange = DecibelRange(-10, -95);
        preferences.usesLogarithmicFrequency = true;
        preferences.showsQualityPanel = false;
        preferences.showsBitrateMarks = true;
        {
            auto settings = openSettings();
            makeStore(settings).save(preferences);
            // Writes pending changes to the file. The block then drops this settings object, so
            // the second one stands for a later start of the program.
            settings->sync();
        }
        auto reopened = openSettings();
        // The type matters, because load() treats a value that is not a byte array as absent.
        QCOMPARE(reopened->value(key).typeId(), QMetaType::QByteArray);
        auto stored = nlohmann::json::parse(reopened->value(key).toByteArray().toStdString());
        // Seven top-level keys, one for each field set above; the two levels of the range sit
        // together in one nested object.
        QCOMPARE(stored.size(), size_t(7));
        // dump() gives the exact JSON text, so a flag stored as 1 or as the string "true" would
        // not pass.
        QCOMPARE(stored["showsBitrateMarks"].dump(), std::string("true"));
        // The size is stored as its power of two: 13 means 2^13 = 8192 points.
        QCOMPARE(stored["fftSize"].dump(), std::string(R"({"log2":13})"));
        QVERIFY(makeStore(reopened).load() == preferences);
        QVERIFY(sink->lines.empty());
    }

    void theFactoryRecordIsWrittenInItsDocumentedForm() {
        auto settings = openSettings();
        makeStore(settings).save(UserPreferences{});
        auto written = nlohmann::json::parse(settings->value(key).toByteArray().toStdString());
        auto expected = nlohmann::json::parse(
            R"({"palette":"spectrum","window":"hann","fftSize":{"log2":11},"decibelRange":{"upper":0,"lower":-120},"usesLogarithmicFrequency":false,"showsQualityPanel":true,"showsBitrateMarks":false})");
        // Parsed values are compared, not text, so the order of the keys and the spacing do not
        // matter. A failure prints the record that was written.
        QVERIFY2(written == expected, written.dump().c_str());
    }

    // The bit-rate marks came later: a record without them, or with a value no switch sets, reads as off and
    // keeps everything else.
    void theBitrateMarksSwitchToleratesEarlierAndUnknownValues_data() {
        // Each fragment brings its own leading comma, so an empty one leaves a well-formed record
        // without the key.
        QTest::addColumn<QByteArray>("marks");
        QTest::addColumn<bool>("expected");
        QTest::newRow("on") << QByteArray(R"(,"showsBitrateMarks":true)") << true;
        QTest::newRow("off") << QByteArray(R"(,"showsBitrateMarks":false)") << false;
        QTest::newRow("a record of an earlier version") << QByteArray() << false;
        // This switch is more lenient than the older flags: here a wrong type reads as off, while
        // a string in place of usesLogarithmicFrequency makes the whole record corrupt.
        QTest::newRow("a text") << QByteArray(R"(,"showsBitrateMarks":"yes")") << false;
        QTest::newRow("a number") << QByteArray(R"(,"showsBitrateMarks":1)") << false;
        QTest::newRow("null") << QByteArray(R"(,"showsBitrateMarks":null)") << false;
    }
    void theBitrateMarksSwitchToleratesEarlierAndUnknownValues() {
        QFETCH(QByteArray, marks);
        QFETCH(bool, expected);
        auto settings = openSettings();
        // The record is left open after its sixth field so that the fragment and the closing brace
        // can be added. The other fields differ from the factory values, so falling back to the
        // factory record would be noticed below.
        settings->setValue(key, QByteArray(R"({"palette":"magma","window":"hamming","fftSize":{"log2":12},)"
                                           R"("decibelRange":{"upper":-10,"lower":-90},)"
                                           R"("usesLogarithmicFrequency":true,"showsQualityPanel":false)") +
                                    marks + "}");
        const UserPreferences loaded = makeStore(settings).load();
        QCOMPARE(loaded.showsBitrateMarks, expected);
        QVERIFY(loaded.palette == SpectrogramPalette::magma);
        QCOMPARE(loaded.fftSize.log2, int64_t(12));
        QVERIFY(loaded.usesLogarithmicFrequency);
        // An odd value of this switch is not worth an error line: the log stays empty in all six
        // rows.
        QVERIFY(sink->lines.empty());
    }

    void missingOrNonBinaryValuesGiveTheFactoryRecordSilently() {
        auto settings = openSettings();
        // init() has removed the file, so the key does not exist yet.
        QVERIFY(makeStore(settings).load() == UserPreferences{});
        // Stored as a string, not as bytes. The same text as bytes would lack required fields and
        // be reported as corrupt; as a string it is ignored without a log line.
        settings->setValue(key, QStringLiteral(R"({"palette":"sox"})"));
        QVERIFY(makeStore(settings).load() == UserPreferences{});
        QVERIFY(sink->lines.empty());
    }

    void corruptRecordsGiveTheFactoryRecordWithOneErrorLine_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The rows below that start from this record damage it in one place each. It has no
        // showsBitrateMarks, which load() accepts, so the damage alone decides the result.
        const QByteArray valid =
            R"({"palette":"sox","window":"hann","fftSize":{"log2":11},"decibelRange":{"upper":0,"lower":-120},"usesLogarithmicFrequency":false,"showsQualityPanel":true})";
        QTest::newRow("malformed") << QByteArray("{\"palette\": ");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        // replace() changes the array it is called on, so each row works on its own copy of the
        // valid record.
        QTest::newRow("missing showsQualityPanel")
            << QByteArray(valid).replace(R"(,"showsQualityPanel":true)", "");
        QTest::newRow("unknown palette") << QByteArray(valid).replace("\"sox\"", "\"rainbow\"");
        QTest::newRow("unknown window") << QByteArray(valid).replace("\"hann\"", "\"kaiser\"");
        // "false" occurs once in the record, as the value of usesLogarithmicFrequency, so this row
        // changes the type of a single flag.
        QTest::newRow("flag as string") << QByteArray(valid).replace("false", "\"false\"");
        QTest::newRow("fractional transform size") << QByteArray(valid).replace("11}", "11.5}");
        // 1e30 is a valid JSON number but far above the largest 64-bit integer, about 9.2e18, so
        // it cannot be read as log2 at all.
        QTest::newRow("transform size beyond 64 bits") << QByteArray(valid).replace("11}", "1e30}");
        // A float ends near 3.4e38. A level that cannot be held in one makes the record corrupt,
        // whereas one that fits but lies outside the allowed levels only resets the range.
        QTest::newRow("level beyond float") << QByteArray(valid).replace("-120", "-1e300");
    }
    void corruptRecordsGiveTheFactoryRecordWithOneErrorLine() {
        QFETCH(QByteArray, bytes);
        auto settings = openSettings();
        settings->setValue(key, bytes);
        QVERIFY(makeStore(settings).load() == UserPreferences{});
        // One line for one load, however many fields are lost with the record.
        QCOMPARE(sink->lines.size(), size_t(1));
        QVERIFY(sink->lines[0].level == LogLevel::error);
        QCOMPARE(sink->lines[0].category, std::string("Preferences"));
        QVERIFY(QString::fromStdString(sink->lines[0].message)
                    .startsWith(QStringLiteral("Preferencias corruptas, se usan las de fábrica: ")));
        // The bad value stays until the next save.
        QCOMPARE(settings->value(key).toByteArray(), bytes);
        // Loading leaves the stored bytes alone, but saving does not protect them: the damaged
        // record is replaced by the new one.
        makeStore(settings).save(UserPreferences{});
        QVERIFY(settings->value(key).toByteArray() != bytes);
    }

    void extraKeysAreIgnored() {
        auto settings = openSettings();
        // The planted record has a key the store does not know, "theme", and unusual but allowed
        // levels: -150 and -200 are 50 dB apart and come back unchanged.
        settings->setValue(
            key,
            QByteArray(
                R"({"theme":"dark","palette":"magma","window":"hamming","fftSize":{"log2":14},"decibelRange":{"upper":-150,"lower":-200},"usesLogarithmicFrequency":true,"showsQualityPanel":false})"));
        auto loaded = makeStore(settings).load();
        QVERIFY(sink->lines.empty());
        QVERIFY(loaded.palette == SpectrogramPalette::magma);
        QVERIFY(loaded.window == WindowFunction::hamming);
        QCOMPARE(loaded.fftSize.log2, int64_t(14));
        QCOMPARE(loaded.decibelRange.upper, -150.0f);
        QCOMPARE(loaded.decibelRange.lower, -200.0f);
        QVERIFY(loaded.usesLogarithmicFrequency);
        QVERIFY(!loaded.showsQualityPanel);
    }

    // Values no control can set are read as that field's default, the rest of the record as stored, and the
    // next save writes the default rather than the stored value.
    void valuesOutsideTheirDomainAreReadAsTheirDefault_data() {
        QTest::addColumn<QByteArray>("fftSize");
        QTest::addColumn<QByteArray>("decibelRange");
        QTest::addColumn<int>("expectedLog2");
        QTest::addColumn<float>("expectedUpper");
        QTest::addColumn<float>("expectedLower");
        // A valid range for the rows that test the transform size. It is expected back as -10 and
        // -100, which shows that a bad size does not reset the range.
        const QByteArray usualRange = R"({"upper":-10,"lower":-100})";
        // Rejected sizes fall back to 11, the factory value. The rows accept 8 and 14 and reject 7
        // and 30.
        QTest::newRow("2^30 points") << QByteArray(R"({"log2":30})") << usualRange << 11 << -10.0f << -100.0f;
        // 40 itself fits easily in 64 bits, so the record is readable and only the size is
        // replaced, unlike 1e30 in the corrupt records.
        QTest::newRow("2^40 points") << QByteArray(R"({"log2":40})") << usualRange << 11 << -10.0f << -100.0f;
        QTest::newRow("below the smallest size")
            << QByteArray(R"({"log2":7})") << usualRange << 11 << -10.0f << -100.0f;
        QTest::newRow("negative") << QByteArray(R"({"log2":-1})") << usualRange << 11 << -10.0f << -100.0f;
        // Values on the limits count as inside: log2 8, upper level 0 and lower level -200 are all
        // kept.
        QTest::newRow("smallest and largest levels")
            << QByteArray(R"({"log2":8})") << QByteArray(R"({"upper":0,"lower":-200})") << 8 << 0.0f
            << -200.0f;
        // The span here is -190 - (-200) = 10 dB, the smallest one that is accepted.
        QTest::newRow("lowest upper level")
            << QByteArray(R"({"log2":14})") << QByteArray(R"({"upper":-190,"lower":-200})") << 14 << -190.0f
            << -200.0f;
        // Both levels still fit in a float, so the record is not corrupt; they lie outside the
        // domain and the range becomes 0 and -120.
        QTest::newRow("levels at the ends of float")
            << QByteArray(R"({"log2":12})") << QByteArray(R"({"upper":3.4e38,"lower":-3.4e38})") << 12 << 0.0f
            << -120.0f;
        // The range is judged as a whole: only the upper level is wrong, yet the acceptable -100
        // is replaced by -120 as well.
        QTest::newRow("upper above 0 dB")
            << QByteArray(R"({"log2":12})") << QByteArray(R"({"upper":5,"lower":-100})") << 12 << 0.0f
            << -120.0f;
        QTest::newRow("lower below -200 dB")
            << QByteArray(R"({"log2":12})") << QByteArray(R"({"upper":0,"lower":-250})") << 12 << 0.0f
            << -120.0f;
        QTest::newRow("upper too low")
            << QByteArray(R"({"log2":12})") << QByteArray(R"({"upper":-195,"lower":-200})") << 12 << 0.0f
            << -120.0f;
        // The levels are in the wrong order, so the span is -50 - (-45) = -5 dB, which is below
        // 10.
        QTest::newRow("span under 10 dB")
            << QByteArray(R"({"log2":12})") << QByteArray(R"({"upper":-50,"lower":-45})") << 12 << 0.0f
            << -120.0f;
    }
    void valuesOutsideTheirDomainAreReadAsTheirDefault() {
        QFETCH(QByteArray, fftSize);
        QFETCH(QByteArray, decibelRange);
        QFETCH(int, expectedLog2);
        QFETCH(float, expectedUpper);
        QFETCH(float, expectedLower);
        auto settings = openSettings();
        // The remaining fields hold values unlike the factory ones, so the checks below can tell a
        // single replaced field from a whole record that was given up.
        const QByteArray stored = R"({"palette":"magma","window":"hamming","fftSize":)" + fftSize +
                                  R"(,"decibelRange":)" + decibelRange +
                                  R"(,"usesLogarithmicFrequency":true,"showsQualityPanel":false})";
        settings->setValue(key, stored);
        auto store = makeStore(settings);
        const UserPreferences loaded = store.load();
        QCOMPARE(loaded.fftSize.log2, int64_t(expectedLog2));
        QCOMPARE(loaded.decibelRange.upper, expectedUpper);
        QCOMPARE(loaded.decibelRange.lower, expectedLower);
        QVERIFY(loaded.palette == SpectrogramPalette::magma);
        QVERIFY(loaded.window == WindowFunction::hamming);
        QVERIFY(loaded.usesLogarithmicFrequency);
        QVERIFY(!loaded.showsQualityPanel);

        // Saves exactly what was loaded. For the 2^30 row the record then holds log2 11 and no
        // longer 30.
        store.save(loaded);
        const auto written = nlohmann::json::parse(settings->value(key).toByteArray().toStdString());
        QCOMPARE(written["fftSize"]["log2"].get<int64_t>(), int64_t(expectedLog2));
        QCOMPARE(written["decibelRange"]["upper"].get<float>(), expectedUpper);
        QCOMPARE(written["decibelRange"]["lower"].get<float>(), expectedLower);
    }

    void theStandardFileIsTheUsersOwnSettingsFile() {
        QTemporaryDir config;
        // QSettings looks for the user's native files below this folder on Linux, so the variable
        // must be set before the path or the settings are asked for.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QCOMPARE(SettingsPreferencesStore::standardPath(),
                 config.filePath(QStringLiteral("tonaro/org.tonaro.Tonaro.conf")));
        // The file must be the one that plain QSettings picks for this organization and
        // application in user scope, so both ways of opening it meet in one place.
        QCOMPARE(SettingsPreferencesStore::standardSettings()->fileName(),
                 QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("tonaro"),
                           QStringLiteral("org.tonaro.Tonaro"))
                     .fileName());
    }

    // Something other than a regular file where the settings file or its lock file belongs is never opened (a
    // named pipe would hold up the start, or every save) nor replaced: the settings count as absent, nothing
    // is kept, and one error line says why.
    void aSettingsFileThatIsNoRegularFileIsNeitherOpenedNorReplaced_data() {
        // The suffix is appended to the settings path: an empty one puts the obstacle on the
        // settings file itself, ".lock" puts it beside that file.
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("isPipe");
        QTest::newRow("named pipe") << QString() << true;
        QTest::newRow("named pipe as the lock file") << QStringLiteral(".lock") << true;
        QTest::newRow("folder") << QString() << false;
    }
    void aSettingsFileThatIsNoRegularFileIsNeitherOpenedNorReplaced() {
        QFETCH(QString, suffix);
        QFETCH(bool, isPipe);
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const QString path = SettingsPreferencesStore::standardPath();
        const QString occupied = path + suffix;
        // mkfifo and mkdir create only the last part of a path, so the folder above has to exist
        // first.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (isPipe)
            QCOMPARE(::mkfifo(QFile::encodeName(occupied).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkdir(occupied));
        // The watch starts before the settings are created, so that an attempt to open the pipe
        // during creation is noticed too.
        std::optional<tonaro::testing::NamedPipeWatch> watch;
        if (isPipe)
            watch.emplace(occupied.toStdString());
        {
            auto settings = SettingsPreferencesStore::standardSettings(Logger("Preferences", sink));
            auto store = makeStore(settings);
            QVERIFY(store.load() == UserPreferences{});
            UserPreferences changed;
            changed.palette = SpectrogramPalette::glacier;
            store.save(changed);
            // The saved palette is not even kept in memory: a load from the same store gives the
            // factory record again.
            QVERIFY(store.load() == UserPreferences{});
            // The window frames share these settings, so they are refused in the same way and a
            // saved frame is not found again.
            WindowFrameStore frames(settings);
            frames.save(QStringLiteral("main"), {QSize(800, 600), true});
            QCOMPARE(frames.frame(QStringLiteral("main")), std::nullopt);
        }
        // Asked after the block has ended, so anything the settings do while they are being
        // destroyed is covered as well.
        if (watch)
            QVERIFY(!watch->wasOpened());
        struct stat status {};
        // lstat looks at the entry itself without opening it or following a link, so the check
        // does not disturb the pipe.
        QCOMPARE(::lstat(QFile::encodeName(occupied).constData(), &status), 0);
        QVERIFY(isPipe ? S_ISFIFO(status.st_mode) : S_ISDIR(status.st_mode));
        // When only the lock file's place is taken, the settings file must not have been created
        // either.
        if (!suffix.isEmpty())
            QVERIFY(!QFileInfo::exists(path));
        // Opening, three loads or lookups and two saves together leave a single line, so the
        // refusal is not reported again for each access.
        QCOMPARE(sink->lines.size(), size_t(1));
        QVERIFY(sink->lines[0].level == LogLevel::error);
        QVERIFY(QString::fromStdString(sink->lines[0].message)
                    .startsWith(QStringLiteral("No se usan las preferencias guardadas: ") + occupied +
                                QStringLiteral(" no es un archivo normal (")));
    }

    void aRecordThatCannotBeEncodedLeavesThePreviousValue() {
        auto settings = openSettings();
        auto store = makeStore(settings);
        store.save(UserPreferences{});
        QByteArray before = settings->value(key).toByteArray();
        UserPreferences broken;
        // JSON has no notation for NaN, so this record cannot be encoded. unclamped() lets the
        // value through to the store.
        broken.decibelRange = DecibelRange::unclamped(std::numeric_limits<float>::quiet_NaN(), -120);
        store.save(broken);
        // The good record from the first save is still there byte for byte: a failed encoding
        // writes nothing, and the one log line belongs to that failure.
        QCOMPARE(settings->value(key).toByteArray(), before);
        QCOMPARE(sink->lines.size(), size_t(1));
        QVERIFY(QString::fromStdString(sink->lines[0].message)
                    .startsWith(QStringLiteral("No se pudieron guardar las preferencias: ")));
    }
};

QTEST_MAIN(SettingsPreferencesStoreTests)
#include "SettingsPreferencesStoreTests.moc"
