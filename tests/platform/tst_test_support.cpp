#include "platform/files.h"
#include "platform/paths.h"
#include "support/test_support.h"

#include <QtTest>

#include <sys/stat.h>

class TestTestSupport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixtures with names that are not UTF-8 (and folders of them) go with their temporary home.
    void tempHomeRemovesNamesThatAreNotUtf8()
    {
        QByteArray root;
        {
            testsupport::TempHome home;
            root = plat::pathToBytes(home.path());
            const QByteArray odd = root + "/caf\xE9";
            QCOMPARE(::mkdir(odd.constData(), 0755), 0);
            QVERIFY(testsupport::writeRaw(odd + "/\xFF\xFE.txt", "x"));
            QCOMPARE(::mkdir((odd + "/sub\x80").constData(), 0555), 0);
            QVERIFY(testsupport::writeRaw(root + "/\xC3\x28", "y"));
        }
        struct stat st;
        QCOMPARE(::lstat(root.constData(), &st), -1);
        QCOMPARE(errno, ENOENT);
    }
};

QTEST_GUILESS_MAIN(TestTestSupport)
#include "tst_test_support.moc"
