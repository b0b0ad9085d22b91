#include "engine/work_queue.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace rg_Velmora_MingLingJi;

namespace {

// "A" is the bytes A; "A:3" carries tag 3; "A!" has the empty-object flag.
QueueItem parseItem(const QString& written)
{
    QueueItem item;
    QString text = written;
    if (text.endsWith(QLatin1Char('!'))) {
        item.emptyFlag = true;
        text.chop(1);
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        item.tag = text.mid(colon + 1).toInt();
        text.truncate(colon);
    }
    item.bytes = text.toUtf8();
    return item;
}

QString describe(const QueueItem& item)
{
    QString text = QString::fromUtf8(item.bytes);
    if (item.tag)
        text += QLatin1Char(':') + QString::number(item.tag);
    if (item.emptyFlag)
        text += QLatin1Char('!');
    return text;
}

// Counts the drains posted to the application object.
class PostedCallCounter : public QObject {
public:
    int calls = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
            ++calls;
        return false;
    }
};

// Records what the queue hands out, and whether every handler ran on the GUI thread.
struct Recorder {
    QStringList taken;
    bool offGuiThread = false;
    void attach(rg_VelmoraDuiLieLei& queue)
    {
        queue.rg_ItemTaken.bind([this](rg_VelmoraDuiLieLei*, qint64, const QueueItem& item) {
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                offGuiThread = true;
            taken.append(describe(item));
        });
    }
};

}  // namespace

class TestWorkQueue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Items queued from a worker pile up until the GUI thread drains them.
    void pendingItemsCoalesce_data()
    {
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("A B A A") << QStringList{"A", "B", "A", "A"} << QStringList{"A", "B"};
        QTest::newRow("first occurrence order") << QStringList{"B", "A", "B", "C", "A"} << QStringList{"B", "A", "C"};
        QTest::newRow("different tags") << QStringList{"A", "A:1", "A:1"} << QStringList{"A", "A:1"};
        QTest::newRow("empty flag") << QStringList{"A", "A!"} << QStringList{"A", "A!"};
        QTest::newRow("prefix is not equal") << QStringList{"AB", "A", "AB"} << QStringList{"AB", "A"};
        QTest::newRow("empty bytes") << QStringList{"", "", "A"} << QStringList{"", "A"};
    }
    void pendingItemsCoalesce()
    {
        QFETCH(QStringList, queued);
        QFETCH(QStringList, expected);
        rg_VelmoraDuiLieLei queue;
        Recorder recorder;
        recorder.attach(queue);
        std::thread worker([&] {
            for (const QString& written : queued)
                queue.enqueue(parseItem(written));
        });
        worker.join();
        QVERIFY(recorder.taken.isEmpty());
        QCOMPARE(queue.pendingCount(), expected.size());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(recorder.taken, expected);
        QVERIFY(!recorder.offGuiThread);
        QCOMPARE(queue.pendingCount(), 0);
    }

    void guiThreadDrainsAtOnce()
    {
        rg_VelmoraDuiLieLei queue;
        Recorder recorder;
        recorder.attach(queue);
        queue.enqueue(QByteArray("A"));
        QCOMPARE(recorder.taken, QStringList{"A"});
        // Equal to one already handed out: handed out again.
        queue.enqueue(QByteArray("A"));
        QCOMPARE(recorder.taken, (QStringList{"A", "A"}));
    }

    // A handler that queues into its own queue neither deadlocks nor recurses: its items follow in
    // the next drain.
    void handlerQueuesIntoItsOwnQueue()
    {
        rg_VelmoraDuiLieLei queue;
        QStringList taken;
        int depth = 0;
        int deepest = 0;
        queue.rg_ItemTaken.bind([&](rg_VelmoraDuiLieLei* source, qint64, const QueueItem& item) {
            ++depth;
            deepest = std::max(deepest, depth);
            taken.append(QString::fromUtf8(item.bytes));
            if (item.bytes == "A" && taken.size() == 1) {
                source->enqueue(QByteArray("B"));
                source->enqueue(QByteArray("A"));
                source->enqueue(QByteArray("B"));
            }
            --depth;
        });
        queue.enqueue(QByteArray("A"));
        QCOMPARE(taken, QStringList{"A"});
        QCOMPARE(queue.pendingCount(), 2);
        QCoreApplication::sendPostedEvents();
        // A was already taken, so it is handed out again; the second B was still pending.
        QCOMPARE(taken, (QStringList{"A", "B", "A"}));
        QCOMPARE(deepest, 1);
        QCOMPARE(queue.pendingCount(), 0);
    }

    // Handlers that keep queueing (workers changing rows while each drawing pumps events) do not
    // hold one drain: it serves what was pending when it began and leaves the rest to the next.
    void drainServesWhatWasPendingWhenItBegan()
    {
        rg_VelmoraDuiLieLei queue;
        int served = 0;
        queue.rg_ItemTaken.bind([&](rg_VelmoraDuiLieLei* source, qint64, const QueueItem&) {
            ++served;
            if (served < 1000)
                source->enqueue(QByteArray::number(served));  // a new request each time
        });
        std::thread([&] {
            queue.enqueue(QByteArray("a"));
            queue.enqueue(QByteArray("b"));
            queue.enqueue(QByteArray("c"));
        }).join();
        QCOMPARE(queue.pendingCount(), 3);
        queue.rg_Drain();
        QCOMPARE(served, 3);
        QCOMPARE(queue.pendingCount(), 3);
        // The next drain was posted.
        for (int turn = 0; turn < 400 && queue.pendingCount() > 0; ++turn)
            QCoreApplication::sendPostedEvents();
        QCOMPARE(served, 1002);
        QCOMPARE(queue.pendingCount(), 0);
    }

    // A handler that destroys its queue (its owner closed) ends the drain; the items still pending
    // are dropped and the drain touches nothing of the queue afterwards.
    void handlerDestroysItsQueue()
    {
        auto* queue = new rg_VelmoraDuiLieLei;
        QStringList taken;
        queue->rg_ItemTaken.bind([&](rg_VelmoraDuiLieLei* source, qint64, const QueueItem& item) {
            taken.append(QString::fromUtf8(item.bytes));
            if (item.bytes == "A") {
                source->enqueue(QByteArray("B"));
                delete source;
            }
        });
        queue->enqueue(QByteArray("A"));
        QCOMPARE(taken, QStringList{"A"});
    }

    // Other threads append and post one drain, however many items they queue.
    void workersPostOneDrain()
    {
        PostedCallCounter counter;
        QCoreApplication::instance()->installEventFilter(&counter);
        rg_VelmoraDuiLieLei queue;
        Recorder recorder;
        recorder.attach(queue);
        std::thread worker([&] {
            for (int round = 0; round < 2; ++round) {
                for (int i = 0; i < 500; ++i)
                    queue.enqueue(QByteArray::number(i));
            }
        });
        worker.join();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::instance()->removeEventFilter(&counter);
        QCOMPARE(counter.calls, 1);
        QCOMPARE(recorder.taken.size(), 500);
        QCOMPARE(recorder.taken.first(), QStringLiteral("0"));
        QCOMPARE(recorder.taken.last(), QStringLiteral("499"));
        QVERIFY(!recorder.offGuiThread);
    }

    // Several producers while the GUI thread drains: nothing lost, nothing handed out twice.
    void concurrentProducers()
    {
        constexpr int producers = 4;
        constexpr int perProducer = 20000;
        rg_VelmoraDuiLieLei queue;
        Recorder recorder;
        recorder.attach(queue);
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([&queue, p] {
                for (int i = 0; i < perProducer; ++i)
                    queue.enqueue(QByteArray::number(p * perProducer + i));
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(recorder.taken.size(), producers * perProducer, 120000);
        for (std::thread& t : threads)
            t.join();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(recorder.taken.size(), producers * perProducer);
        QCOMPARE(QSet<QString>(recorder.taken.begin(), recorder.taken.end()).size(), producers * perProducer);
        QVERIFY(!recorder.offGuiThread);
    }

    // A long backlog of distinct items drains in order (and in linear time: each taken item does
    // not walk the rest of the queue).
    void longBacklogKeepsOrder()
    {
        constexpr int count = 200000;
        rg_VelmoraDuiLieLei queue;
        int next = 0;
        bool inOrder = true;
        queue.rg_ItemTaken.bind([&](rg_VelmoraDuiLieLei*, qint64, const QueueItem& item) {
            inOrder = inOrder && item.bytes.toInt() == next;
            ++next;
        });
        std::thread worker([&] {
            for (int i = 0; i < count; ++i) {
                queue.enqueue(QByteArray::number(i));
                queue.enqueue(QByteArray::number(i / 2));
            }
        });
        worker.join();
        QCOMPARE(queue.pendingCount(), count);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(next, count);
        QVERIFY(inOrder);
    }

    void singleRunGuard()
    {
        rg_VelmoraDuiLieWeiYiLei guard;
        QCOMPARE(guard.rg_TakePending(), 0);
        QCOMPARE(guard.rg_TryBegin(), 1);
        QCOMPARE(guard.rg_TryBegin(), 0);
        QCOMPARE(guard.rg_TryBegin(), 0);
        guard.rg_End();
        QCOMPARE(guard.rg_TakePending(), 1);
        QCOMPARE(guard.rg_TakePending(), 0);
        QCOMPARE(guard.rg_TryBegin(), 1);
        guard.rg_End();
        QCOMPARE(guard.rg_TakePending(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWorkQueue)
#include "tst_work_queue.moc"
