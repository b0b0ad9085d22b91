// The fence the tests run in (scripts/fence): what it keeps writable and readable, what it hides, and
// that it stops rather than run the tests with a hole in it. The fence is tried for real: these cases
// start it again, nested inside the fence they run in, on a fake checkout made in a temporary folder.
#include "support/temp_folder.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::TempFolder;

QByteArray bytes(const QString& path) { return QFile::encodeName(path); }

bool writeFile(const QString& path, const QByteArray& content, mode_t mode = 0644)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush() &&
           ::chmod(bytes(path).constData(), mode) == 0;
}

// The fence runs only where it was started by scripts/test or scripts/fence with namespaces (as
// root, or as root of a user namespace); unfenced there is nothing of it to try.
bool fenced()
{
    const QByteArray fence = qgetenv("PELLIDOR_TEST_FENCE");
    return fence == "root" || fence == "user-namespace";
}

// A fake checkout: scripts/fence, a sanitizer rules file and a build folder, below a temporary folder
// (so below /tmp, which the nested fence covers with a fresh folder of its own).
struct FakeClone {
    TempFolder folder;
    QString root() const { return folder.file(QStringLiteral("clone")); }
    QString file(const QString& relative) const { return root() + QLatin1Char('/') + relative; }

    bool make() const
    {
        for (const char* sub : {"clone", "clone/scripts", "clone/tests", "clone/build"}) {
            if (::mkdir(bytes(folder.file(QLatin1String(sub))).constData(), 0755) != 0)
                return false;
        }
        QFile fence(QStringLiteral(PELLIDOR_SOURCE_DIR "/scripts/fence"));
        if (!fence.open(QIODevice::ReadOnly))
            return false;
        // Rules that name no real frame: each sanitizer reads its file at start and stops when it cannot.
        return writeFile(file(QStringLiteral("scripts/fence")), fence.readAll(), 0755) &&
               writeFile(file(QStringLiteral("tests/sanitizer.supp")),
                         "interceptor_name:pellidor_no_such_function\n") &&
               writeFile(file(QStringLiteral("tests/tsan.supp")), "race:pellidor_no_such_function\n") &&
               ::chmod(bytes(folder.path()).constData(), 0755) == 0;
    }
};

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the fake checkout's fence around a command.
Run runFence(const FakeClone& clone, const QString& writable, const QStringList& command,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), const QStringList& runAs = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(clone.root());
    QStringList args = runAs;
    args << QStringLiteral("bash") << clone.file(QStringLiteral("scripts/fence")) << writable << QStringLiteral("--")
         << command;
    process.start(args.takeFirst(), args);
    Run run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString shell() { return QStringLiteral("sh"); }

}  // namespace

class TestFence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        if (!fenced())
            QSKIP("not started inside the fence by scripts/test or scripts/fence");
    }

    // A clone below /tmp: the fence's fresh /tmp would hide it, so sanitizer rules and every other file
    // the tests read from the sources would be gone. This program, copied into the fake clone's build
    // folder, starts there with its sanitizer told to read the clone's rules.
    void cloneBelowTmpKeepsItsFilesReadable()
    {
        FakeClone clone;
        QVERIFY(clone.make());
        const QString probe = clone.file(QStringLiteral("build/probe"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), probe));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELLIDOR_FENCE_PROBE"), QStringLiteral("1"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("detect_leaks=0:suppressions=") + clone.file(QStringLiteral("tests/sanitizer.supp")));
        env.insert(QStringLiteral("TSAN_OPTIONS"),
                   QStringLiteral("suppressions=") + clone.file(QStringLiteral("tests/tsan.supp")));
        const Run run = runFence(clone, clone.file(QStringLiteral("build")),
                                 {shell(), QStringLiteral("-c"), QStringLiteral("cat \"$1\" && exec \"$2\""), shell(),
                                  clone.file(QStringLiteral("tests/tsan.supp")), probe},
                                 env);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY2(run.out.contains("race:pellidor_no_such_function") && run.out.contains("probe ran"),
                 run.out.constData());
        // Readable, not writable.
        const Run write = runFence(clone, clone.file(QStringLiteral("build")),
                                   {shell(), QStringLiteral("-c"), QStringLiteral("echo x > \"$1\""), shell(),
                                    clone.file(QStringLiteral("tests/made"))});
        QVERIFY(write.exitCode != 0);
        QVERIFY(!QFile::exists(clone.file(QStringLiteral("tests/made"))));
    }

    // A build folder reached through a link stays writable: the fence keeps the real folder, the one
    // its mount lands on.
    void buildFolderThroughALinkStaysWritable()
    {
        FakeClone clone;
        QVERIFY(clone.make());
        const QString link = clone.file(QStringLiteral("linked-build"));
        QCOMPARE(::symlink(bytes(clone.file(QStringLiteral("build"))).constData(), bytes(link).constData()), 0);
        const Run run = runFence(clone, link,
                                 {shell(), QStringLiteral("-c"),
                                  QStringLiteral("echo through-link > \"$1/a\" && echo real > \"$2/b\" && pwd -P"),
                                  shell(), link, clone.file(QStringLiteral("build"))});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY(QFile::exists(clone.file(QStringLiteral("build/a"))));
        QVERIFY(QFile::exists(clone.file(QStringLiteral("build/b"))));
    }

    // /proc shows the fence's own processes only: no other process can be seen or signalled, and no
    // /proc/<pid>/root leads out of the fence. A process of this test's, outside the nested fence,
    // waits on its input with a mark in its command line.
    void processesOutsideAreHidden()
    {
        FakeClone clone;
        QVERIFY(clone.make());
        QProcess outside;
        outside.start(shell(),
                      {QStringLiteral("-c"), QStringLiteral("read line"), QStringLiteral("pellidor-outside-mark")});
        QVERIFY(outside.waitForStarted());
        const Run run = runFence(
            clone, clone.file(QStringLiteral("build")),
            {shell(), QStringLiteral("-c"),
             QStringLiteral("for p in /proc/[0-9]*; do echo \"${p#/proc/} $(tr '\\0' ' ' < $p/cmdline)\"; done; "
                            "if kill -0 \"$1\" 2>/dev/null; then echo reached; fi"),
             shell(), QString::number(outside.processId())});
        outside.closeWriteChannel();
        QVERIFY(outside.waitForFinished());
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        // The fence's shell and the command's shell (and the two that list a process's command line).
        QVERIFY2(lines.size() <= 4, run.out.constData());
        QVERIFY2(lines.first().startsWith("1 ") && lines.first().contains("fence --inside"), run.out.constData());
        QVERIFY2(!run.out.contains("pellidor-outside-mark"), run.out.constData());
        // The number may be taken inside by the few processes of the nested fence.
        if (outside.processId() > 8)
            QVERIFY2(!run.out.contains("reached"), run.out.constData());
    }

    // The fence these tests run in: its first process is the fence's shell, and every mount but the
    // kept ones is read-only (a mount that could not be made read-only would have stopped it).
    void thisFenceHidesProcessesAndWritableMounts()
    {
        QFile first(QStringLiteral("/proc/1/cmdline"));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QVERIFY2(first.readAll().replace('\0', ' ').contains("fence --inside"), "pid 1 is not the fence's shell");

        QFile mounts(QStringLiteral("/proc/self/mountinfo"));
        QVERIFY(mounts.open(QIODevice::ReadOnly));
        struct Mount {
            QByteArray id, parent, point, options, type;
        };
        QList<Mount> all;
        for (const QByteArray& line : mounts.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            const qsizetype dash = f.indexOf("-");
            if (f.size() < 7 || dash < 0 || dash + 1 >= f.size())
                continue;
            all.append({f[0], f[1], f[4], f[5], f[dash + 1]});
        }
        QVERIFY(!all.isEmpty());
        const QList<QByteArray> keptPoints = {testsupport::temporaryRoot(), testsupport::otherFileSystemRoot(),
                                              qgetenv("PELLIDOR_TEST_WRITABLE"), "/dev/shm", "/var/lib/xkb"};
        for (const Mount& m : all) {
            const bool covered = std::any_of(all.begin(), all.end(),
                                             [&](const Mount& o) { return o.parent == m.id && o.point == m.point; });
            // devpts holds only terminal device files: nothing there can be deleted or renamed.
            const bool kept = keptPoints.contains(m.point) || m.type == "devpts";
            if (covered || kept)
                continue;
            QVERIFY2((',' + m.options + ',').contains(",ro,"), ("writable mount: " + m.point).constData());
        }
    }

    // A mount that stays writable stops the fence and names the mount; the command does not run. Here
    // the fence leaves the clone's mount (brought back below its fresh /tmp, from a writable mount) as
    // it was, as if it could not be made read-only.
    void aWritableMountStopsTheFence()
    {
        FakeClone clone;
        QVERIFY(clone.make());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELLIDOR_FENCE_SKIP_REMOUNT"), clone.root());
        const Run run = runFence(clone, clone.file(QStringLiteral("build")),
                                 {shell(), QStringLiteral("-c"), QStringLiteral("echo ran")}, env);
        QVERIFY(run.exitCode != 0);
        QVERIFY2(!run.out.contains("ran"), run.out.constData());
        QVERIFY2(run.err.contains("stayed writable") && run.err.contains(bytes(clone.root()) + '\n'),
                 run.err.constData());
    }

    // An ordinary user whose kernel gives no user namespace: the fence stops and says how to run the
    // tests unfenced, which runs them only when asked.
    void noUserNamespaceStopsUnlessAsked()
    {
        FakeClone clone;
        QVERIFY(clone.make());
        QCOMPARE(::chmod(bytes(clone.file(QStringLiteral("build"))).constData(), 0777), 0);
        const QStringList asNobody = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                      QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELLIDOR_FENCE_NO_USER_NAMESPACE"), QStringLiteral("1"));
        env.remove(QStringLiteral("PELLIDOR_TEST_UNFENCED"));
        const QStringList command = {shell(), QStringLiteral("-c"), QStringLiteral("echo ran as $PELLIDOR_TEST_FENCE")};
        const Run refused = runFence(clone, clone.file(QStringLiteral("build")), command, env, asNobody);
        if (refused.err.contains("setpriv"))
            QSKIP("this namespace maps no other user to run the fence as");
        QVERIFY(refused.exitCode != 0);
        QVERIFY2(!refused.out.contains("ran"), refused.out.constData());
        QVERIFY2(refused.err.contains("PELLIDOR_TEST_UNFENCED=1 scripts/test"), refused.err.constData());

        env.insert(QStringLiteral("PELLIDOR_TEST_UNFENCED"), QStringLiteral("1"));
        const Run asked = runFence(clone, clone.file(QStringLiteral("build")), command, env, asNobody);
        QVERIFY2(asked.exitCode == 0, asked.err.constData());
        QCOMPARE(asked.out.trimmed(), QByteArray("ran as none"));
    }

    // Root outside the fence: the fixture that makes the temporary folders refuses to start, and says how
    // to run the tests. (Here the child only lacks the fence's mark; outside it "/" would be writable too.)
    void rootOutsideTheFenceIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("the refusal is root's");
        TempFolder work;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELLIDOR_FENCE_PROBE"), QStringLiteral("folder"));
        env.remove(QStringLiteral("PELLIDOR_TEST_FENCE"));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(work.path());
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray said = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, said.constData());
        QVERIFY2(said.contains("scripts/test") && said.contains("scripts/fence"), said.constData());
        QVERIFY2(!said.contains("made a folder"), said.constData());
    }
};

int main(int argc, char** argv)
{
    // The probes started by the cases above, before anything of Qt's.
    const QByteArray probe = qgetenv("PELLIDOR_FENCE_PROBE");
    if (probe == "1") {
        std::printf("probe ran\n");
        return 0;
    }
    if (probe == "folder") {
        TempFolder folder;
        std::fprintf(stderr, "made a folder at %s\n", qPrintable(folder.path()));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestFence test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fence.moc"
