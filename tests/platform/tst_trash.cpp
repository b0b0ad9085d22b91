// Moving to the trash: names that are not UTF-8, links, and failures that keep the file.
#include "platform/trash.h"
#include "support/test_support.h"

#include <cstdio>

#include <QScopeGuard>
#include <QTest>

#include <clocale>
#include <glib.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

class TestTrash : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;

    // Where the trash keeps what it got (glib reads the data folder once per process).
    QString trashed(const QByteArray& name) const
    {
        return plat::pathFromBytes(QByteArray(g_get_user_data_dir()) + "/Trash/files/" + name);
    }

private Q_SLOTS:
    void initTestCase() { m_home = std::make_unique<testsupport::TempHome>(); }
    void cleanupTestCase()
    {
        // The trash keeps a name that is not UTF-8, which QTemporaryDir cannot remove.
        QVERIFY(testsupport::removeTree(plat::pathToBytes(m_home->path())));
    }

    void folderNamedByGbkBytes()
    {
        const QByteArray name = QByteArray::fromHex("c4e3bac3");
        const QString folder = plat::pathFromBytes(plat::pathToBytes(m_home->path()) + '/' + name);
        QVERIFY(plat::makeFolderChain(folder));
        QVERIFY(testsupport::writeRaw(plat::joinPath(folder, QStringLiteral("f.txt")), "data"));
        QString error;
        QVERIFY2(plat::moveToTrash(folder, &error), qPrintable(error));
        QVERIFY(!plat::pathExists(folder));
        QCOMPARE(testsupport::readRaw(plat::joinPath(trashed(name), QStringLiteral("f.txt"))), QByteArray("data"));
    }

    void linkGoesNotItsTarget()
    {
        const QString target = m_home->file(QStringLiteral("target.txt"));
        const QString link = m_home->file(QStringLiteral("link.txt"));
        QVERIFY(testsupport::writeRaw(target, "t"));
        QCOMPARE(::symlink(plat::pathToBytes(target).constData(), plat::pathToBytes(link).constData()), 0);
        QVERIFY(plat::moveToTrash(link));
        QVERIFY(!plat::pathExists(link));
        QCOMPARE(testsupport::readRaw(target), QByteArray("t"));
    }

    // GIO cleans a path's text before it acts ("a/link/.." becomes "a"), where the kernel goes
    // through the link: the trash hands GIO the canonical path of the folder it opened and judged,
    // so the entry that goes is the one the path leads to, never a namesake GIO's text leads to
    // (the home folder among them).
    void trashTakesTheEntryThePathLeadsTo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("file") << QStringLiteral("entry.txt");
        QTest::newRow("namesake of the home folder") << QStringLiteral("home");
    }
    void trashTakesTheEntryThePathLeadsTo()
    {
        QFETCH(QString, name);
        const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-');
        const QString real = m_home->file(QStringLiteral("real-") + tag);
        const QString link = m_home->file(QStringLiteral("link-") + tag);
        QVERIFY(plat::makeFolderChain(real + QStringLiteral("/sub")));
        QCOMPARE(::symlink(plat::pathToBytes(real + QStringLiteral("/sub")).constData(),
                           plat::pathToBytes(link).constData()),
                 0);
        // The entry the path leads to, and the namesake beside the link that GIO's text names.
        const QString meant = plat::joinPath(real, name);
        const QString namesake = m_home->file(name);
        const bool folders = name == QLatin1String("home");
        if (folders) {
            QVERIFY(plat::makeFolderChain(meant));
            QVERIFY(testsupport::writeRaw(namesake + QStringLiteral("/kept.txt"), "namesake"));
        } else {
            QVERIFY(testsupport::writeRaw(meant, "meant"));
            QVERIFY(testsupport::writeRaw(namesake, "namesake"));
        }

        QString error;
        QVERIFY2(plat::moveToTrash(link + QStringLiteral("/../") + name, &error), qPrintable(error));
        QVERIFY(!plat::pathExists(meant));
        QCOMPARE(testsupport::readRaw(folders ? namesake + QStringLiteral("/kept.txt") : namesake),
                 QByteArray("namesake"));
    }

    // GIO takes the path after the check of the folder: a swap that lands in between moves the same
    // name of the other folder to the trash (where it can be restored from). The entry listed stays,
    // and the failure says what happened.
    void swapBetweenTheCheckAndTheTrashIsTold()
    {
        const QString listed = m_home->file(QStringLiteral("listed"));
        const QString outside = m_home->file(QStringLiteral("outside"));
        const QString movedAway = m_home->file(QStringLiteral("moved-away"));
        for (const QString& folder : {listed, outside}) {
            QVERIFY(plat::makeFolderChain(folder));
            QVERIFY(testsupport::writeRaw(plat::joinPath(folder, QStringLiteral("x.txt")), folder.toUtf8()));
        }
        const plat::FileInfo info = plat::statPath(listed);
        const plat::FolderIdentity identity{info.device, info.inode};
        bool swapped = false;
        plat::setBeforeTrashForTesting([&](const QString&) {
            swapped = ::rename(plat::pathToBytes(listed).constData(), plat::pathToBytes(movedAway).constData()) == 0 &&
                      ::symlink(plat::pathToBytes(outside).constData(), plat::pathToBytes(listed).constData()) == 0;
        });
        QString error;
        const bool gone = plat::moveListedToTrash(plat::joinPath(listed, QStringLiteral("x.txt")), identity, &error);
        plat::setBeforeTrashForTesting({});
        QVERIFY(swapped);
        QVERIFY(!gone);
        QCOMPARE(error, QStringLiteral("删除时所在文件夹被替换，别处的同名文件被移到了回收站，可从回收站还原"));
        QCOMPARE(testsupport::readRaw(plat::joinPath(movedAway, QStringLiteral("x.txt"))), listed.toUtf8());
        QCOMPARE(testsupport::readRaw(trashed("x.txt")), outside.toUtf8());

        // Without the swap the listed entry goes.
        QVERIFY(testsupport::writeRaw(plat::joinPath(movedAway, QStringLiteral("y.txt")), "y"));
        const plat::FileInfo moved = plat::statPath(movedAway);
        QVERIFY2(plat::moveListedToTrash(plat::joinPath(movedAway, QStringLiteral("y.txt")),
                                         plat::FolderIdentity{moved.device, moved.inode}, &error),
                 qPrintable(error));
        QCOMPARE(testsupport::readRaw(trashed("y.txt")), QByteArray("y"));
    }

    void failuresKeepTheFile()
    {
        const QString file = m_home->file(QStringLiteral("keep.txt"));
        QVERIFY(testsupport::writeRaw(file, "k"));
        plat::failForTesting(plat::FsOp::Remove, file);
        QString error;
        QVERIFY(!plat::moveToTrash(file, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(testsupport::readRaw(file), QByteArray("k"));
        plat::clearFailuresForTesting();

        error.clear();
        QVERIFY(!plat::moveToTrash(m_home->file(QStringLiteral("missing")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!plat::moveToTrash(QString()));
        QVERIFY(!plat::moveToTrash(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
    }

    // GIO's own failures, under locales whose system messages are English, read in Chinese: a file
    // that is gone, and a trash folder that is a file (GIO: "Unable to create trash directory …").
    void gioFailuresReadInChinese_data()
    {
        QTest::addColumn<QByteArray>("locale");
        for (const char* locale : {"C", "C.UTF-8"})
            QTest::newRow(locale) << QByteArray(locale);
    }
    void gioFailuresReadInChinese()
    {
        QFETCH(QByteArray, locale);
        QVERIFY(::setlocale(LC_ALL, locale.constData()));
        const auto restore = qScopeGuard([] { ::setlocale(LC_ALL, ""); });
        QString error;
        QVERIFY(!plat::moveToTrash(m_home->file(QStringLiteral("gone.txt")), &error));
        QCOMPARE(error, QStringLiteral("文件不存在"));

        const QString trash = plat::pathFromBytes(QByteArray(g_get_user_data_dir()) + "/Trash");
        const QString saved = m_home->file(QStringLiteral("trash-kept"));
        QVERIFY(!plat::pathExists(trash) || plat::renameNoReplace(trash, saved));
        QVERIFY(testsupport::writeRaw(trash, "not a folder"));
        const QString file = m_home->file(QStringLiteral("stays.txt"));
        QVERIFY(testsupport::writeRaw(file, "s"));
        QVERIFY(!plat::moveToTrash(file, &error));
        QCOMPARE(error, QStringLiteral("不是文件夹"));
        QCOMPARE(testsupport::readRaw(file), QByteArray("s"));
        QVERIFY(plat::removeFile(trash));
        QVERIFY(!plat::pathExists(saved) || plat::renameNoReplace(saved, trash));
    }
};

QTEST_GUILESS_MAIN(TestTrash)
#include "tst_trash.moc"
