/*
 * Checks how AccessibilitySettings takes its values from environment variables, and when its
 * setter notifies. Each test sets the variables, builds or queries the settings, and then unsets
 * them. The variables belong to the whole process, so one left set would reach the tests that
 * follow.
 */
#include "app/Theme/AccessibilitySettings.h"

#include <QTest>

using tonaro::AccessibilitySettings;

// The environment switches decide the settings over anything the desktop says; only "1" and "0" count.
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
        // Folds the optional into one number, so that "no answer" (-1) stays distinct from an
        // explicit false (0).
        QCOMPARE(answer.has_value() ? int(*answer) : -1, expected);
        qunsetenv("TONARO_TEST_SWITCH");
        // An unset variable gives no answer, just as an empty one does.
        QVERIFY(!AccessibilitySettings::environmentSwitch("TONARO_TEST_SWITCH").has_value());
    }

    void environmentForcesEachSettingOnItsOwn() {
        qputenv("TONARO_REDUCE_MOTION", "1");
        qputenv("TONARO_REDUCE_TRANSPARENCY", "0");
        AccessibilitySettings motionReduced;
        QVERIFY(motionReduced.reduceMotion());
        QVERIFY(!motionReduced.reduceTransparency());

        // The opposite pair of values: a setting that read the other's variable would pass at most
        // one half of this test.
        qputenv("TONARO_REDUCE_MOTION", "0");
        qputenv("TONARO_REDUCE_TRANSPARENCY", "1");
        AccessibilitySettings transparencyReduced;
        QVERIFY(!transparencyReduced.reduceMotion());
        QVERIFY(transparencyReduced.reduceTransparency());
        qunsetenv("TONARO_REDUCE_MOTION");
        qunsetenv("TONARO_REDUCE_TRANSPARENCY");
    }

    void settingAPropertyNotifiesOnlyOnChange() {
        qputenv("TONARO_REDUCE_MOTION", "0");
        AccessibilitySettings settings;
        // The object keeps the false it was built with, so the variable can go before the setter
        // is tried.
        qunsetenv("TONARO_REDUCE_MOTION");
        int changes = 0;
        connect(&settings, &AccessibilitySettings::reduceMotionChanged, this, [&] { ++changes; });
        // False to false is silent, false to true notifies, and true to true is silent again: one
        // change in all.
        settings.setReduceMotion(false);
        settings.setReduceMotion(true);
        settings.setReduceMotion(true);
        QCOMPARE(changes, 1);
        QVERIFY(settings.reduceMotion());
    }
};

QTEST_GUILESS_MAIN(AccessibilitySettingsTests)
#include "AccessibilitySettingsTests.moc"
