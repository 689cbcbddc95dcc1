#include "Tonaro/Application/PendingFilesQueue.h"

#include <QTest>

using namespace tonaro;
using Paths = std::vector<std::filesystem::path>;

// Files handed over before the main window appears wait and arrive once, in one batch; afterwards each batch
// is passed on at once and in order.
class PendingFilesQueueTests : public QObject {
    Q_OBJECT

  private slots:
    void filesBeforeTheWindowWaitAndArriveOnceInOneBatch() {
        PendingFilesQueue queue;
        queue.add({"/music/a.flac"});
        queue.add({"/music/b.flac"});
        queue.deliver(); // no receiver yet: nothing happens
        QCOMPARE(queue.waiting(), (Paths{"/music/a.flac", "/music/b.flac"}));

        std::vector<Paths> batches;
        queue.setReceiver([&](Paths files) { batches.push_back(files); });
        QCOMPARE(batches, (std::vector<Paths>{{"/music/a.flac", "/music/b.flac"}}));
        QVERIFY(queue.waiting().empty());

        // Appearing again (a reopened window) delivers nothing twice.
        queue.setReceiver([&](Paths files) { batches.push_back(files); });
        queue.deliver();
        QCOMPARE(batches.size(), size_t(1));
    }

    void requestsAfterTheWindowAreRoutedSeparatelyInOrder() {
        PendingFilesQueue queue;
        std::vector<Paths> batches;
        queue.setReceiver([&](Paths files) { batches.push_back(files); });
        QCOMPARE(batches.size(), size_t(0));
        queue.add({"/music/one.flac"});
        queue.add({"/music/two.flac", "/music/album"});
        QCOMPARE(batches, (std::vector<Paths>{{"/music/one.flac"}, {"/music/two.flac", "/music/album"}}));
        QVERIFY(queue.waiting().empty());
    }

    void aRequestDuringTheCallbackStartsAFreshBatch() {
        PendingFilesQueue queue;
        std::vector<Paths> batches;
        queue.setReceiver([&](Paths files) {
            batches.push_back(files);
            if (batches.size() == 1)
                queue.add({"/music/again.flac"});
        });
        queue.add({"/music/first.flac"});
        QCOMPARE(batches, (std::vector<Paths>{{"/music/first.flac"}, {"/music/again.flac"}}));
    }
};

QTEST_GUILESS_MAIN(PendingFilesQueueTests)
#include "PendingFilesQueueTests.moc"
