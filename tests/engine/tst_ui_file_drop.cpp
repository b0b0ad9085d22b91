// Files dropped on a registered window: one event per path, names that are not UTF-8 kept, the
// drop consumed, and the registration list following its windows and drop objects.
#include "engine/ui/file_drop.h"
#include "support/test_support.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace rg_Velmora_MingLingJi;

namespace {

// One rg_FilesDropped event, copied so it can be compared after the drop. The index is zero-based
// and count is the number of files in the whole drop, so three files give 3/0, 3/1 and 3/2.
struct Dropped {
    qint32 count;
    qint32 index;
    QString path;
    QString extension;
};

// A widget that records what reaches its own drop handling.
class DropTarget : public QWidget {
public:
    // Stays at 0 while the drop object consumes the drops, and rises only when an event gets
    // through to the widget itself.
    int ownDrops = 0;

protected:
    // Qt hands a drop only to a widget whose drag enter was accepted, so without this a drop the
    // drop object leaves alone would not reach dropEvent.
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        ++ownDrops;
        event->acceptProposedAction();
    }
};

// Sends enter and drop of the uri list; true when the drop was accepted.
bool drop(QWidget& target, const QByteArray& uriList)
{
    // Both events keep only a pointer to this data. It may live on the stack because sendEvent
    // delivers synchronously, which also means that all handlers have run by the time drop()
    // returns.
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), uriList);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Starts out unaccepted, so a true result can only come from whoever handled the event.
    event.setAccepted(false);
    QCoreApplication::sendEvent(&target, &event);
    return event.isAccepted();
}

}  // namespace

class TestFileDrop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void threeFilesOneEventEach()
    {
        testsupport::TempHome home;
        // These bytes are not valid UTF-8: c4 opens a two-byte sequence, but e3 is no continuation
        // byte. The path must still turn back into exactly these bytes.
        const QByteArray gbkName = QByteArray::fromHex("c4e3bac3");
        const QByteArray folder = plat::pathToBytes(home.path());
        QVERIFY(testsupport::writeRaw(folder + "/a.txt", "a"));
        QVERIFY(testsupport::writeRaw(folder + '/' + gbkName, "b"));
        QVERIFY(testsupport::writeRaw(folder + "/中 文", "c"));

        DropTarget target;
        rg_VelmoraWenJianTuoFangLei dropper;
        QList<Dropped> got;
        dropper.rg_FilesDropped.bind([&](rg_VelmoraWenJianTuoFangLei* source, qint64, qint32 count, qint32 index,
                                         const QString& path, const QString& extension) {
            QCOMPARE(source, &dropper);
            got << Dropped{count, index, path, extension};
        });
        // The registration list is shared by all drop objects, so sizes are compared with the one
        // found here and not with fixed numbers.
        const qsizetype before = rg_DropWindowList.size();
        dropper.rg_RegisterWindow(&target);
        // Registering the same window again must add no second record, and the three events
        // counted below show that it does not double them either.
        dropper.rg_RegisterWindow(&target);
        QCOMPARE(rg_DropWindowList.size(), before + 1);
        QCOMPARE(dropper.rg_Window(), &target);
        QVERIFY(target.acceptDrops());

        // Five lines, of which three count: the comment and the http address are left out of both
        // count and index. An empty host and localhost both mean this machine.
        const QByteArray uris = "file://" + QByteArray(folder).toPercentEncoding("/") + "/a.txt\r\n# a comment\r\n" +
                                "file://localhost" + QByteArray(folder + '/' + gbkName).toPercentEncoding("/") +
                                "\r\nhttp://example.org/x.txt\r\nfile://" +
                                QByteArray(folder + "/中 文").toPercentEncoding("/") + "\r\n";
        QVERIFY(drop(target, uris));
        QCOMPARE(target.ownDrops, 0);  // consumed
        QCOMPARE(got.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(got[i].count, 3);
            QCOMPARE(got[i].index, i);
        }
        QCOMPARE(got[0].path, home.path() + QStringLiteral("/a.txt"));
        QCOMPARE(got[0].extension, QStringLiteral(".txt"));
        QCOMPARE(plat::pathToBytes(got[1].path), folder + '/' + gbkName);
        QCOMPARE(testsupport::readRaw(got[1].path), QByteArray("b"));
        QCOMPARE(got[2].path, home.path() + QStringLiteral("/中 文"));
        // Removed by its raw bytes here, since the temporary folder's own cleanup cannot name a
        // file that is not UTF-8.
        QVERIFY(testsupport::removeTree(folder));
    }

    void extensionAndLongPaths_data()
    {
        QTest::addColumn<QByteArray>("uri");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        // The extension runs from the last dot of the whole path, not of the file name, so a dot
        // in a folder name yields text containing a slash.
        QTest::newRow("dot in a folder") << QByteArray("file:///a.b/c") << QStringLiteral("/a.b/c")
                                         << QStringLiteral(".b/c");
        QTest::newRow("no dot") << QByteArray("file:/a/b") << QStringLiteral("/a/b") << QString();
        const QString longName = QString(1200, QLatin1Char('n')) + QStringLiteral(".log");
        QTest::newRow("no cut at 999") << QByteArray("file:///" + longName.toUtf8()) << QStringLiteral("/") + longName
                                       << QStringLiteral(".log");
        // The fragment has to be cut before the escapes are decoded: "/x%23y.z#frag" becomes
        // "/x%23y.z" and then "/x#y.z". Decoding first would cut the path down to "/x".
        QTest::newRow("escaped hash kept")
            << QByteArray("file:///x%23y.z#frag") << QStringLiteral("/x#y.z") << QStringLiteral(".z");
    }
    void extensionAndLongPaths()
    {
        QFETCH(QByteArray, uri);
        QFETCH(QString, path);
        QFETCH(QString, extension);
        // A plain QWidget accepts no drags by itself, so an accepted drop is the drop object's
        // doing.
        QWidget target;
        rg_VelmoraWenJianTuoFangLei dropper;
        QList<Dropped> got;
        dropper.rg_FilesDropped.bind(
            [&](rg_VelmoraWenJianTuoFangLei*, qint64, qint32 count, qint32 index, const QString& p, const QString& e) {
                got << Dropped{count, index, p, e};
            });
        dropper.rg_RegisterWindow(&target);
        QVERIFY(drop(target, uri));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].path, path);
        QCOMPARE(got[0].extension, extension);
    }

    // A drop without a single local file goes on to the widget's own handling, while one with a
    // local file is consumed whether or not a handler is bound.
    void otherDropsAreNotTaken()
    {
        DropTarget target;
        target.setAcceptDrops(true);
        rg_VelmoraWenJianTuoFangLei dropper;
        int fired = 0;
        dropper.rg_FilesDropped.bind(
            [&](rg_VelmoraWenJianTuoFangLei*, qint64, qint32, qint32, const QString&, const QString&) { ++fired; });
        dropper.rg_RegisterWindow(&target);
        // Remote files, relative references and NUL bytes name no local file.
        drop(target, "file://otherhost/etc/passwd\nhttp://example.org/a\nfile:a.txt\nfile:///a%00b\n");
        QCOMPARE(fired, 0);
        QCOMPARE(target.ownDrops, 1);

        // Without a receiver a drop of files is still consumed.
        dropper.rg_FilesDropped.unbind();
        QVERIFY(drop(target, "file:///tmp/x\n"));
        QCOMPARE(target.ownDrops, 1);
    }

    // Window and drop object may be destroyed in either order; whichever goes first takes the
    // record with it.
    void recordLeavesWithItsWindowOrItsDropObject()
    {
        const qsizetype before = rg_DropWindowList.size();
        rg_VelmoraWenJianTuoFangLei dropper;
        {
            QWidget gone;
            dropper.rg_RegisterWindow(&gone);
            QCOMPARE(rg_DropWindowList.size(), before + 1);
        }
        QCOMPARE(rg_DropWindowList.size(), before);
        QCOMPARE(dropper.rg_Window(), nullptr);

        DropTarget target;
        auto early = std::make_unique<rg_VelmoraWenJianTuoFangLei>();
        int fired = 0;
        early->rg_FilesDropped.bind(
            [&](rg_VelmoraWenJianTuoFangLei*, qint64, qint32, qint32, const QString&, const QString&) { ++fired; });
        early->rg_RegisterWindow(&target);
        early.reset();
        QCOMPARE(rg_DropWindowList.size(), before);
        // The window did not accept drops before it was registered, and no longer does once its
        // drop object is gone.
        QVERIFY(!target.acceptDrops());
        drop(target, "file:///tmp/x\n");
        QCOMPARE(fired, 0);

        // A handler that destroys the drop object ends the drop there.
        auto doomed = std::make_unique<rg_VelmoraWenJianTuoFangLei>();
        doomed->rg_FilesDropped.bind(
            [&](rg_VelmoraWenJianTuoFangLei*, qint64, qint32, qint32, const QString&, const QString&) {
                // Counted before the reset, because destroying the drop object also destroys the
                // binding that holds this lambda and its captures.
                ++fired;
                doomed.reset();
            });
        doomed->rg_RegisterWindow(&target);
        // The second path is never reported, yet the drop still counts as accepted although its
        // drop object died halfway. The counter was still 0 before, so one event leaves it at 1.
        QVERIFY(drop(target, "file:///tmp/x\nfile:///tmp/y\n"));
        QCOMPARE(fired, 1);
        QCOMPARE(rg_DropWindowList.size(), before);
    }
};

// Widgets need a QApplication, which the guiless variant of this macro does not create.
QTEST_MAIN(TestFileDrop)
#include "tst_ui_file_drop.moc"
