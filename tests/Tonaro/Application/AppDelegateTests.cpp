/*
 * Checks how AppDelegate hands opened paths to the callback given to installOpenURLs. Paths that
 * arrive before a callback is installed collect in a pending list, and installing one delivers and
 * empties it. Later calls to openURLs reach the callback directly, one batch per call.
 */
#include "Tonaro/Application/AppDelegate.h"

#include <QTest>

using namespace tonaro;
using Paths = std::vector<std::filesystem::path>;

// Files handed over before the main window appears wait and arrive once, in one batch; afterwards each batch
// is passed on at once and in order.
class AppDelegateTests : public QObject {
    Q_OBJECT

  private slots:
    void filesBeforeTheWindowWaitAndArriveOnceInOneBatch() {
        AppDelegate delegate;
        delegate.openURLs({"/music/a.flac"});
        delegate.openURLs({"/music/b.flac"});
        delegate.deliverPendingURLs(); // no callback yet: nothing happens
        QCOMPARE(delegate.pendingURLs(), (Paths{"/music/a.flac", "/music/b.flac"}));

        std::vector<Paths> batches;
        delegate.installOpenURLs([&](Paths urls) { batches.push_back(urls); });
        // Two separate requests come out as one batch, with their paths in order of arrival.
        QCOMPARE(batches, (std::vector<Paths>{{"/music/a.flac", "/music/b.flac"}}));
        QVERIFY(delegate.pendingURLs().empty());

        // Appearing again (a reopened window) delivers nothing twice.
        delegate.installOpenURLs([&](Paths urls) { batches.push_back(urls); });
        delegate.deliverPendingURLs();
        QCOMPARE(batches.size(), size_t(1));
    }

    void requestsAfterTheWindowAreRoutedSeparatelyInOrder() {
        AppDelegate delegate;
        std::vector<Paths> batches;
        delegate.installOpenURLs([&](Paths urls) { batches.push_back(urls); });
        // With nothing pending, installing must not call back with an empty batch.
        QCOMPARE(batches.size(), size_t(0));
        delegate.openURLs({"/music/one.flac"});
        delegate.openURLs({"/music/two.flac", "/music/album"});
        // The grouping of each request is kept: one path, then two.
        QCOMPARE(batches, (std::vector<Paths>{{"/music/one.flac"}, {"/music/two.flac", "/music/album"}}));
        QVERIFY(delegate.pendingURLs().empty());
    }

    void aRequestDuringTheCallbackStartsAFreshBatch() {
        AppDelegate delegate;
        std::vector<Paths> batches;
        // The callback calls openURLs while it is still running. The size check limits this to the
        // first batch, as the callback would otherwise trigger itself without end.
        delegate.installOpenURLs([&](Paths urls) {
            batches.push_back(urls);
            if (batches.size() == 1)
                delegate.openURLs({"/music/again.flac"});
        });
        delegate.openURLs({"/music/first.flac"});
        // first.flac appears once, so the nested request did not deliver it again.
        QCOMPARE(batches, (std::vector<Paths>{{"/music/first.flac"}, {"/music/again.flac"}}));
    }

    void closingTheLastWindowEndsTheProcess() {
        QVERIFY(AppDelegate::shouldTerminateAfterLastWindowClosed());
    }
};

QTEST_GUILESS_MAIN(AppDelegateTests)
#include "AppDelegateTests.moc"
