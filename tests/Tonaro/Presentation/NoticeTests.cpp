#include "Tonaro/Presentation/Notice.h"

#include <QtTest>

using namespace tonaro;
using namespace std::chrono_literals;

class NoticeTests : public QObject {
    Q_OBJECT

  private slots:
    // The same text twice is two notices: both are announced and each has its own serial.
    void everyPostIsANewNotice() {
        int changes = 0;
        Notice notice(Notice::libraryLifetime, [&] { ++changes; });
        QVERIFY(!notice.isShown());
        QCOMPARE(notice.serial(), uint64_t(0));

        notice.post("Reporte guardado en r.csv");
        const uint64_t first = notice.serial();
        notice.post("Reporte guardado en r.csv");
        QCOMPARE(changes, 2);
        QVERIFY(notice.serial() != first);
        QCOMPARE(notice.text(), std::optional<QString>("Reporte guardado en r.csv"));
    }

    void dismissingAnnouncesOnlyARealChange() {
        int changes = 0;
        Notice notice(Notice::spectrogramLifetime, [&] { ++changes; });
        notice.dismiss();
        QCOMPARE(changes, 0);
        notice.post("a");
        notice.dismiss();
        notice.dismiss();
        QCOMPARE(changes, 2);
        QVERIFY(!notice.text());
        QCOMPARE(notice.serial(), uint64_t(0));
    }

    // A dismissal meant for a replaced notice leaves the newer one alone.
    void lateDismissalOfAReplacedNoticeIsIgnored() {
        Notice notice(Notice::libraryLifetime, {});
        notice.post("a");
        const uint64_t replaced = notice.serial();
        notice.post("a");
        notice.dismiss(replaced);
        QVERIFY(notice.isShown());
        notice.dismiss(notice.serial());
        QVERIFY(!notice.isShown());
    }

    // Once its lifetime is over a notice dismisses itself, exactly once, also when it replaced another.
    void expiresByItself() {
        int changes = 0;
        Notice notice(1ms, [&] { ++changes; });
        notice.post("a");
        notice.post("b");
        QTRY_VERIFY(!notice.isShown());
        QCoreApplication::processEvents();
        QCOMPARE(changes, 3);
    }
};

QTEST_GUILESS_MAIN(NoticeTests)
#include "NoticeTests.moc"
