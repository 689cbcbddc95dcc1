/*
 * These tests check how the motion and transparency settings are decided from environment
 * variables and from the text of KDE's configuration. The parsing helpers are tested alone with
 * tables of inputs, then whole settings objects are built under a prepared environment to show
 * which source wins. The environment is shared by the whole process, so each test sets the
 * variables it depends on before it builds an object or calls a helper. An optional result keeps
 * "no answer" apart from a definite false.
 */
#include "app/Theme/AccessibilitySettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using tonaro::AccessibilitySettings;

// The environment switches decide the settings over anything the desktop says; only "1" and "0" count. KDE's
// animation speed is read from kdeglobals on a KDE session.
class AccessibilitySettingsTests : public QObject {
    Q_OBJECT

  private slots:
    void environmentSwitchReadsOnlyOneAndZero_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected"); // -1 no answer, 0 false, 1 true
        QTest::newRow("one") << QByteArray("1") << 1;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("one with spaces") << QByteArray(" 1 ") << 1;
        QTest::newRow("word") << QByteArray("yes") << -1;
        QTest::newRow("empty") << QByteArray("") << -1;
        QTest::newRow("two") << QByteArray("2") << -1;
    }

    void environmentSwitchReadsOnlyOneAndZero() {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        qputenv("TONARO_TEST_SWITCH", value);
        const auto answer = AccessibilitySettings::environmentSwitch("TONARO_TEST_SWITCH");
        // Folds the optional into one number so that all three outcomes fit a single column: no
        // answer becomes -1, false 0 and true 1.
        QCOMPARE(answer.has_value() ? int(*answer) : -1, expected);
        qunsetenv("TONARO_TEST_SWITCH");
        // An unset variable must give no answer, just like the empty one in the table.
        QVERIFY(!AccessibilitySettings::environmentSwitch("TONARO_TEST_SWITCH").has_value());
    }

    void environmentForcesEachSettingOnItsOwn() {
        qputenv("TONARO_REDUCE_MOTION", "1");
        qputenv("TONARO_REDUCE_TRANSPARENCY", "0");
        AccessibilitySettings motionReduced;
        QVERIFY(motionReduced.reduceMotion());
        QVERIFY(!motionReduced.reduceTransparency());

        // Both switches are swapped, so a setting that read the other one's variable would fail in
        // one of the two halves.
        qputenv("TONARO_REDUCE_MOTION", "0");
        qputenv("TONARO_REDUCE_TRANSPARENCY", "1");
        AccessibilitySettings transparencyReduced;
        QVERIFY(!transparencyReduced.reduceMotion());
        QVERIFY(transparencyReduced.reduceTransparency());
        qunsetenv("TONARO_REDUCE_MOTION");
        qunsetenv("TONARO_REDUCE_TRANSPARENCY");
    }

    void kdeAnimationSpeedIsReadFromItsGroup_data() {
        QTest::addColumn<QString>("kdeglobals");
        QTest::addColumn<double>("expected"); // -1 no answer
        // Zero is a real answer here, animations off, which is why the absence of one is written
        // as -1.
        QTest::newRow("off") << "[General]\nName=x\n\n[KDE]\nAnimationDurationFactor=0\n" << 0.0;
        QTest::newRow("slower, spaces") << "[KDE]\n  AnimationDurationFactor = 2.5 \n" << 2.5;
        QTest::newRow("last line counts") << "[KDE]\nAnimationDurationFactor=0\nAnimationDurationFactor=1\n" << 1.0;
        // The key counts only inside [KDE]: the zero under [KWin] must not leak into the group
        // that follows.
        QTest::newRow("other group") << "[KWin]\nAnimationDurationFactor=0\n[KDE]\nSingleClick=false\n" << -1.0;
        QTest::newRow("not a number") << "[KDE]\nAnimationDurationFactor=fast\n" << -1.0;
        QTest::newRow("empty") << "" << -1.0;
    }

    void kdeAnimationSpeedIsReadFromItsGroup() {
        QFETCH(QString, kdeglobals);
        QFETCH(double, expected);
        const std::optional<double> factor = AccessibilitySettings::kdeAnimationDurationFactor(kdeglobals);
        QCOMPARE(factor.value_or(-1.0), expected);
    }

    // A KDE session whose animation speed is 0 reduces motion; the same file means nothing elsewhere, and the
    // environment still wins.
    void kdeglobalsReducesMotionOnAKDESession() {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        QFile file(config.filePath("kdeglobals"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[KDE]\nAnimationDurationFactor=0\n");
        // Closing flushes the text to disk, so the settings read the complete file.
        file.close();
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        // A switch left in the environment would win over the file and hide what is tested here.
        qunsetenv("TONARO_REDUCE_MOTION");

        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        QCOMPARE(AccessibilitySettings::kdeglobalsReducesMotion(), std::optional<bool>(true));
        QVERIFY(AccessibilitySettings().reduceMotion());
        // The file still says 0, which alone would reduce motion; the switch must overrule it.
        qputenv("TONARO_REDUCE_MOTION", "0");
        QVERIFY(!AccessibilitySettings().reduceMotion());
        qunsetenv("TONARO_REDUCE_MOTION");

        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        // No answer is expected rather than false: outside KDE the file has no say, although it
        // still holds a factor of 0.
        QVERIFY(!AccessibilitySettings::kdeglobalsReducesMotion().has_value());

        // The variable holds a colon-separated list, so KDE must be recognised as one entry among
        // several. The new factor of 0.5 shortens animations without removing them, so the answer
        // is a definite false.
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:KDE");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[KDE]\nAnimationDurationFactor=0.5\n");
        file.close();
        QCOMPARE(AccessibilitySettings::kdeglobalsReducesMotion(), std::optional<bool>(false));

        qputenv("XDG_CONFIG_HOME", savedConfig);
        qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
    }

    void settingAPropertyNotifiesOnlyOnChange() {
        // Pins the starting value to false whatever the desktop says, so the count below does not
        // depend on the machine.
        qputenv("TONARO_REDUCE_MOTION", "0");
        AccessibilitySettings settings;
        qunsetenv("TONARO_REDUCE_MOTION");
        int changes = 0;
        connect(&settings, &AccessibilitySettings::reduceMotionChanged, this, [&] { ++changes; });
        // Setting false again is silent, the change to true notifies once and its repetition is
        // silent, which makes one signal in all.
        settings.setReduceMotion(false);
        settings.setReduceMotion(true);
        settings.setReduceMotion(true);
        QCOMPARE(changes, 1);
        QVERIFY(settings.reduceMotion());
    }
};

// The guiless main creates only a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(AccessibilitySettingsTests)
#include "AccessibilitySettingsTests.moc"
