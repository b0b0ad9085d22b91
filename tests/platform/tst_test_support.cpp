#include "platform/files.h"
#include "platform/paths.h"
#include "support/test_support.h"

#include <QProcess>
#include <QtTest>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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

    // A temporary folder that cannot be made stops the test program at once: it never goes on with an
    // empty path, which would turn `home.path() + "/x"` into "/x".
    void tempHomeStopsWhenItsFolderCannotBeMade_data()
    {
        QTest::addColumn<QString>("tmpdir");  // below the test's own folder
        QTest::newRow("a missing folder") << "missing";
        QTest::newRow("a file") << "file";
        QTest::newRow("a folder no one may write to") << "locked";
    }
    void tempHomeStopsWhenItsFolderCannotBeMade()
    {
        QFETCH(QString, tmpdir);
        testsupport::TempHome home;
        QVERIFY(testsupport::writeRaw(home.file("file"), "x"));
        QVERIFY(plat::makeFolderChain(home.file("locked")));
        QVERIFY(plat::makeFolderChain(home.file("work")));
        if (tmpdir == u"locked") {
            QCOMPARE(::chmod(plat::pathToBytes(home.file("locked")).constData(), 0500), 0);
            if (::access(plat::pathToBytes(home.file("locked")).constData(), W_OK) == 0)
                QSKIP("root writes into a read-only folder");
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELLIDOR_TEMP_HOME_PROBE"), QStringLiteral("1"));
        env.insert(QStringLiteral("TMPDIR"), home.file(tmpdir));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(home.file("work"));
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray said = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, said.constData());
        QVERIFY2(said.contains("test support:"), said.constData());
        QVERIFY(!said.contains("made a home"));
        // Nothing was made where the child ran.
        QVERIFY(QDir(home.file("work")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    // scripts/test runs the tests in a fence: "/" and the account's home are read-only, the temporary
    // folder is writable, and the second file system is one. Root never runs them unfenced.
    void runsInsideTheFence()
    {
        const QByteArray fence = qgetenv("PELLIDOR_TEST_FENCE");
        if (fence.isEmpty()) {
            if (::geteuid() == 0 && ::access("/", W_OK) == 0)
                QFAIL("run as root without a fence: start the tests through scripts/test (or scripts/fence)");
            QSKIP("not started by scripts/test");
        }
        if (fence == "none") {
            QVERIFY(::geteuid() != 0);
            return;
        }
        // Read-only mounts, not permissions: in a user namespace "/" would refuse writes anyway.
        const auto readOnlyMount = [](const char* path) {
            struct statvfs vfs;
            return ::statvfs(path, &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
        };
        QVERIFY(readOnlyMount("/"));
        if (const passwd* account = ::getpwuid(::getuid()); account && ::access(account->pw_dir, F_OK) == 0)
            QVERIFY(readOnlyMount(account->pw_dir));
        QVERIFY(!readOnlyMount(testsupport::temporaryRoot().constData()));
        QCOMPARE(::access(testsupport::temporaryRoot().constData(), W_OK), 0);
        testsupport::TempFolder other(testsupport::TempFolder::OtherFileSystem);
        QVERIFY(other.valid());
        testsupport::TempFolder own;
        QVERIFY(plat::statPath(other.path()).device != plat::statPath(own.path()).device);
    }
};

int main(int argc, char** argv)
{
    // The child of tempHomeStopsWhenItsFolderCannotBeMade: it must never get past the next line.
    if (qEnvironmentVariableIsSet("PELLIDOR_TEMP_HOME_PROBE")) {
        testsupport::TempHome home;
        std::fprintf(stderr, "made a home at %s\n", qPrintable(home.path()));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestTestSupport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_test_support.moc"
