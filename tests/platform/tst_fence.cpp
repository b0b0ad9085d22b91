// The fence the tests run in (scripts/fence): what it keeps writable and readable, what it hides, and
// that it stops rather than run the tests with a hole in it. The fence is tried for real: these cases
// start it again, nested inside the fence they run in, on a fake checkout made in a temporary folder.
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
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

// Starts the fake checkout's fence around a command, from the clone's folder unless told another.
// runAs goes before the fence (a program that starts it, with its arguments).
Run runFence(const FakeClone& clone, const QString& writable, const QStringList& command,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), const QStringList& runAs = {},
             const QString& workingFolder = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingFolder.isEmpty() ? clone.root() : workingFolder);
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

// This program copied into the fake clone's build folder, to start inside a nested fence as the probe
// named (see main()), with its sanitizers told to read the clone's rules: those of the checkout may lie
// below /tmp, which the nested fence covers.
QString copyProbe(const FakeClone& clone)
{
    const QString probe = clone.file(QStringLiteral("build/probe"));
    return QFile::copy(QCoreApplication::applicationFilePath(), probe) ? probe : QString();
}
QProcessEnvironment probeEnvironment(const FakeClone& clone, const QString& probe)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLIDOR_FENCE_PROBE"), probe);
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               QStringLiteral("detect_leaks=0:suppressions=") + clone.file(QStringLiteral("tests/sanitizer.supp")));
    env.insert(QStringLiteral("TSAN_OPTIONS"),
               QStringLiteral("suppressions=") + clone.file(QStringLiteral("tests/tsan.supp")));
    return env;
}

// A line of /proc/self/mountinfo.
struct Mount {
    QByteArray id, parent, point, options, type;
    bool has(const char* option) const { return (',' + options + ',').contains(',' + QByteArray(option) + ','); }
};

// Mount points are octal-escaped there ("\040" for a blank).
QByteArray unescapeMountPoint(const QByteArray& escaped)
{
    QByteArray out;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const auto octal = [&](qsizetype at) {
            return at < escaped.size() && escaped[at] >= '0' && escaped[at] <= '7';
        };
        if (escaped[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += char((escaped[i + 1] - '0') * 64 + (escaped[i + 2] - '0') * 8 + (escaped[i + 3] - '0'));
            i += 3;
        } else {
            out += escaped[i];
        }
    }
    return out;
}

QList<Mount> parseMounts(const QByteArray& mountinfo)
{
    QList<Mount> all;
    for (const QByteArray& line : mountinfo.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        const qsizetype dash = f.indexOf("-");
        if (f.size() < 7 || dash < 6 || dash + 1 >= f.size())
            continue;
        all.append({f[0], f[1], unescapeMountPoint(f[4]), f[5], f[dash + 1]});
    }
    return all;
}

// The mounts a path can reach, as the fence judges them: on the way from "/" to a mount, no mount of the
// way holds another on top of its root or at a folder above the next mount of the way. So the mounts of
// the /tmp and /dev that a fence's own cover are passed over, and those below a plain folder /tmp or /dev.
QList<Mount> reachableMounts(const QList<Mount>& all)
{
    const auto find = [&](const QByteArray& id) -> const Mount* {
        for (const Mount& m : all) {
            if (m.id == id)
                return &m;
        }
        return nullptr;
    };
    const auto above = [](const QByteArray& upper, const QByteArray& lower) {
        return upper != lower && (upper == "/" || lower.startsWith(upper + '/'));
    };
    QList<Mount> reachable;
    for (const Mount& m : all) {
        bool hidden = false;
        const Mount* below = nullptr;
        const Mount* up = &m;
        for (int depth = 0; up && !hidden && depth <= all.size(); ++depth) {
            for (const Mount& other : all) {
                if (other.parent != up->id || (below && other.id == below->id))
                    continue;
                if (below ? above(other.point, below->point) : other.point == up->point) {
                    hidden = true;
                    break;
                }
            }
            below = up;
            up = up->parent == up->id ? nullptr : find(up->parent);
        }
        if (!hidden)
            reachable.append(m);
    }
    return reachable;
}

// The device files a fence's /dev holds (bound from the machine's), and every other entry it has.
const QStringList fenceDevices = {QStringLiteral("full"), QStringLiteral("null"),    QStringLiteral("random"),
                                  QStringLiteral("tty"),  QStringLiteral("urandom"), QStringLiteral("zero")};
QStringList fenceDevEntries()
{
    QStringList all = fenceDevices;
    all << QStringLiteral("fd") << QStringLiteral("ptmx") << QStringLiteral("pts") << QStringLiteral("shm")
        << QStringLiteral("stderr") << QStringLiteral("stdin") << QStringLiteral("stdout");
    all.sort();
    return all;
}

// Where device files may work: the fence's device files themselves and its terminals.
bool devicesAllowed(const Mount& m)
{
    return m.type == "devpts" ||
           (m.point.startsWith("/dev/") && fenceDevices.contains(QString::fromUtf8(m.point.mid(5))));
}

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
        const QString probe = copyProbe(clone);
        QVERIFY(!probe.isEmpty());
        const QProcessEnvironment env = probeEnvironment(clone, QStringLiteral("1"));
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
        const QList<Mount> all = parseMounts(mounts.readAll());
        QVERIFY(!all.isEmpty());
        const QList<QByteArray> keptPoints = {testsupport::temporaryRoot(), testsupport::otherFileSystemRoot(),
                                              qgetenv("PELLIDOR_TEST_WRITABLE"), "/dev/shm", "/var/lib/xkb"};
        for (const Mount& m : reachableMounts(all)) {
            // devpts holds only terminal device files: nothing there can be deleted or renamed.
            if (keptPoints.contains(m.point) || m.type == "devpts")
                continue;
            QVERIFY2(m.has("ro"), ("writable mount: " + m.point).constData());
        }
    }

    // The fence these tests run in: its /dev is its own, device files work in none of the mounts it made
    // (the tests' own tmpfs mounts, made meanwhile by other programs, are not judged here), and its first
    // process holds no descriptor but 0-2 and its script (or none that can be followed from inside).
    void thisFenceHoldsItsOwnDevicesAndNoDescriptors()
    {
        QStringList dev =
            QDir(QStringLiteral("/dev")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        dev.sort();
        QCOMPARE(dev, fenceDevEntries());

        QFile mounts(QStringLiteral("/proc/self/mountinfo"));
        QVERIFY(mounts.open(QIODevice::ReadOnly));
        const QList<QByteArray> made = {"/dev", "/dev/shm", testsupport::temporaryRoot(),
                                        testsupport::otherFileSystemRoot(), qgetenv("PELLIDOR_TEST_WRITABLE")};
        int judged = 0;
        for (const Mount& m : reachableMounts(parseMounts(mounts.readAll()))) {
            if (!made.contains(m.point))
                continue;
            ++judged;
            QVERIFY2(m.has("nodev") && m.has("nosuid"), ("device files work in " + m.point).constData());
        }
        QCOMPARE(judged, made.size());

        const QStringList held =
            QDir(QStringLiteral("/proc/1/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        for (const QString& fd : held) {
            if (fd.toInt() <= 2)
                continue;
            const QString path = QStringLiteral("/proc/1/fd/") + fd;
            const QString target = QFile::symLinkTarget(path);
            if (target.isEmpty()) {
                QFile held(path);
                QVERIFY2(!held.open(QIODevice::ReadOnly), qPrintable(path));
                continue;
            }
            QVERIFY2(target.endsWith(QStringLiteral("/scripts/fence")),
                     qPrintable(fd + QStringLiteral(" -> ") + target));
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
        env.insert(QStringLiteral("PELLIDOR_FENCE_REFUSE"), QStringLiteral("user"));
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

    // The command starts in its working folder as seen inside the fence. A folder the fence's fresh /tmp
    // hides (here below the temporary folder of this test, which the nested fence covers) is not there
    // inside: the fence stops and names it, rather than run the command in the folder outside, through
    // which it would write past the fence. A folder that is there inside (the build folder; the folder
    // the fence made in its fresh /tmp to bring the clone back) is the one the command runs in.
    void commandRunsInItsWorkingFolderAsSeenInside_data()
    {
        QTest::addColumn<QString>("folder");  // below the test's temporary folder
        QTest::addColumn<bool>("runs");
        QTest::newRow("hidden by the fresh /tmp") << QStringLiteral("elsewhere") << false;
        QTest::newRow("the build folder") << QStringLiteral("clone/build") << true;
        QTest::newRow("above the clone, made inside") << QString() << true;
    }
    void commandRunsInItsWorkingFolderAsSeenInside()
    {
        QFETCH(QString, folder);
        QFETCH(bool, runs);
        FakeClone clone;
        QVERIFY(clone.make());
        const QString outside = folder.isEmpty() ? clone.folder.path() : clone.folder.file(folder);
        QVERIFY(QDir().mkpath(outside));
        const Run run = runFence(clone, clone.file(QStringLiteral("build")),
                                 {shell(), QStringLiteral("-c"), QStringLiteral("echo x > ./written && pwd -P")},
                                 QProcessEnvironment::systemEnvironment(), {}, outside);
        if (runs) {
            QVERIFY2(run.exitCode == 0, run.err.constData());
            QCOMPARE(run.out.trimmed(), bytes(outside));
            // Written in the folder inside: the build folder is the real one, the other a fresh folder.
            QCOMPARE(QFile::exists(outside + QStringLiteral("/written")), folder == QStringLiteral("clone/build"));
        } else {
            QVERIFY2(!QFile::exists(outside + QStringLiteral("/written")), "the command wrote in the folder outside");
            QVERIFY(run.exitCode != 0);
            QVERIFY2(run.out.isEmpty(), run.out.constData());
            QVERIFY2(run.err.startsWith("fence: ") && run.err.count('\n') == 1 && run.err.contains(bytes(outside)),
                     run.err.constData());
        }
    }

    // /dev is the fence's own: the device files the tests use and nothing else (no disk, loop device or
    // kernel log), and they work. No mount the fence makes or keeps lets a device file or a set-user-ID
    // program work, and no device file can be made in a writable place.
    void devicesWorkOnlyInTheFencesDev()
    {
        FakeClone clone;
        QVERIFY(clone.make());
        const Run run = runFence(
            clone, clone.file(QStringLiteral("build")),
            {QStringLiteral("bash"), QStringLiteral("-c"),
             QStringLiteral(
                 "cd /dev && printf '%s\\n' * && echo --- && cat /proc/self/mountinfo && echo --- && "
                 "echo x > /dev/null && head -c 8 /dev/urandom | wc -c && head -c 8 /dev/zero | wc -c && "
                 "for d in /tmp /dev/shm \"$PELLIDOR_TEST_OTHER_FS\" \"$PELLIDOR_TEST_WRITABLE\" /var/lib/xkb; do "
                 "  [ -d \"$d\" ] && mknod \"$d/pellidor-null\" c 1 3 2>/dev/null || continue; echo made; "
                 "  if (echo x > \"$d/pellidor-null\") 2>/dev/null; then echo \"device works in $d\"; fi; "
                 "done")});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const qsizetype first = run.out.indexOf("---\n"), second = run.out.indexOf("---\n", first + 4);
        QVERIFY2(first > 0 && second > first, run.out.constData());
        QStringList dev = QString::fromUtf8(run.out.left(first)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        dev.sort();
        QCOMPARE(dev, fenceDevEntries());
        const QByteArray rest = run.out.mid(second + 4);
        QVERIFY2(rest.startsWith("8\n8\n"), rest.constData());
        QVERIFY2(!rest.contains("device works") && !rest.contains("made"), rest.constData());

        const QList<Mount> mounts = reachableMounts(parseMounts(run.out.mid(first + 4, second - first - 4)));
        QVERIFY(mounts.size() > 5);
        for (const Mount& m : mounts) {
            QVERIFY2(m.has("nosuid"), ("set-user-ID programs work in " + m.point).constData());
            if (!devicesAllowed(m))
                QVERIFY2(m.has("nodev"), ("device files work in " + m.point).constData());
        }
    }

    // A mount of the machine's that the fence's own /tmp or /dev hides does not stop it: nothing inside
    // can reach it. One that stays reachable and writable still does. The machine is played by a root of
    // the test's own: a tmpfs with plain folders /tmp and /dev, the system's folders and the device files
    // (and the user namespace this fence keeps for a fence inside it) bound into it, and a scratch tmpfs
    // (writable, device files and set-user-ID allowed) at the point given.
    void hiddenMountsDoNotStopTheFence_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("below a plain /tmp") << QStringLiteral("/tmp/pellidor-scratch") << false;
        QTest::newRow("below a plain /dev") << QStringLiteral("/dev/pellidor-scratch") << false;
        QTest::newRow("reachable, left writable") << QStringLiteral("/pellidor-scratch") << true;
    }
    void hiddenMountsDoNotStopTheFence()
    {
        QFETCH(QString, point);
        QFETCH(bool, reachable);
        FakeClone clone;
        QVERIFY(clone.make());
        const QString root = clone.folder.file(QStringLiteral("root"));
        QVERIFY(QDir().mkdir(root));
        const QStringList asMachine = {
            QStringLiteral("unshare"),
            QStringLiteral("--mount"),
            QStringLiteral("--propagation"),
            QStringLiteral("private"),
            shell(),
            QStringLiteral("-c"),
            QStringLiteral("set -e; PATH=$PATH:/usr/sbin:/sbin; root=$1 point=$2 folder=$3; shift 3; "
                           "mount -t tmpfs -o mode=0755 pellidor-test-root \"$root\"; "
                           "for d in /usr /etc /proc; do mkdir \"$root$d\"; mount --rbind \"$d\" \"$root$d\"; done; "
                           "for l in /bin /sbin /lib /lib32 /lib64 /libx32; do "
                           "  if [ -L \"$l\" ]; then ln -s \"$(readlink \"$l\")\" \"$root$l\"; "
                           "  elif [ -d \"$l\" ]; then mkdir \"$root$l\"; mount --rbind \"$l\" \"$root$l\"; fi; "
                           "done; "
                           "mkdir -m 1777 \"$root/tmp\"; mkdir \"$root/dev\"; "
                           "for n in null zero full random urandom tty .pellidor-fence-user; do "
                           "  [ -e \"/dev/$n\" ] || continue; "
                           "  : > \"$root/dev/$n\"; mount --bind \"/dev/$n\" \"$root/dev/$n\"; "
                           "done; "
                           "mkdir -p \"$root$folder\" \"$root$point\"; mount --rbind \"$folder\" \"$root$folder\"; "
                           "mount -t tmpfs -o dev,suid pellidor-test-scratch \"$root$point\"; "
                           "exec chroot \"$root\" sh -c 'cd \"$0\" && exec \"$@\"' \"$folder/clone\" \"$@\""),
            shell(),
            root,
            point,
            clone.folder.path()};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A reachable mount that stays writable: as if it could not be made read-only.
        if (reachable)
            env.insert(QStringLiteral("PELLIDOR_FENCE_SKIP_REMOUNT"), point);
        const Run run = runFence(clone, clone.file(QStringLiteral("build")),
                                 {shell(), QStringLiteral("-c"), QStringLiteral("echo ran")}, env, asMachine);
        if (reachable) {
            QVERIFY(run.exitCode != 0);
            QVERIFY2(!run.out.contains("ran"), run.out.constData());
            QVERIFY2(run.err.contains("stayed writable") && run.err.contains("  " + bytes(point) + '\n'),
                     run.err.constData());
        } else {
            QVERIFY2(run.exitCode == 0, run.err.constData());
            QCOMPARE(run.out, QByteArray("ran\n"));
        }
    }

    // Nothing inside lifts the fence by a remount: "/" and the checkout stay read-only, for root and for
    // an ordinary user (whose user namespace maps its root).
    void aRemountCannotLiftTheFence()
    {
        FakeClone clone;
        QVERIFY(clone.make());
        const Run run = runFence(
            clone, clone.file(QStringLiteral("build")),
            {shell(), QStringLiteral("-c"),
             QStringLiteral("mount -o remount,bind,rw / 2>/dev/null && echo \"remounted /\"; "
                            "mount -o remount,bind,rw \"$1\" 2>/dev/null && echo \"remounted the checkout\"; "
                            "[ -w / ] && echo \"/ writable\"; "
                            "(echo x > \"$1/tests/made\") 2>/dev/null && echo \"checkout written\"; echo done"),
             shell(), clone.root()});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out, QByteArray("done\n"));
        QVERIFY(!QFile::exists(clone.file(QStringLiteral("tests/made"))));
    }

    // Root inside reaches no device through a mount of its own: a tmpfs it mounts takes no device file
    // (none can be made: here one like /dev/null and a block one like a loop device, which is never
    // opened), and a devtmpfs cannot be mounted.
    void mountsOfItsOwnGiveNoDevices()
    {
        FakeClone clone;
        QVERIFY(clone.make());
        const Run run = runFence(
            clone, clone.file(QStringLiteral("build")),
            {QStringLiteral("bash"), QStringLiteral("-c"),
             QStringLiteral("mkdir /tmp/own /tmp/devices; "
                            "mount -t tmpfs pellidor-test /tmp/own && echo \"tmpfs mounted\"; "
                            "mknod /tmp/own/null c 1 3 2>/dev/null && echo \"device file made\"; "
                            "mknod /tmp/own/block b 7 0 2>/dev/null && echo \"block device file made\"; "
                            "[ -c /tmp/own/null ] && (echo x > /tmp/own/null) 2>/dev/null && "
                            "  echo \"device works on a tmpfs of its own\"; "
                            "mount -t devtmpfs pellidor-test /tmp/devices 2>/dev/null && echo \"devtmpfs mounted\"; "
                            "[ -c /tmp/devices/null ] && (echo x > /tmp/devices/null) 2>/dev/null && "
                            "  echo \"device works on a devtmpfs\"; "
                            "echo done")});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out, QByteArray("tmpfs mounted\ndone\n"));
    }

    // The host name, IPC and network are the fence's own: none of the namespaces is this test's, and the
    // loopback interface is the only one and works (the tests' local servers listen there). The host name
    // is not changed to see it kept: where the namespace is the machine's, that would rename the machine.
    void hostNameIpcAndNetworkAreItsOwn()
    {
        FakeClone clone;
        QVERIFY(clone.make());
        const QString probe = copyProbe(clone);
        QVERIFY(!probe.isEmpty());
        QByteArray own;
        for (const char* kind : {"uts", "ipc", "net"}) {
            char link[64] = {};
            const ssize_t length = ::readlink((QByteArray("/proc/self/ns/") + kind).constData(), link, sizeof link - 1);
            QVERIFY(length > 0);
            own += QByteArray(link, length) + '\n';
        }
        const Run run = runFence(clone, clone.file(QStringLiteral("build")),
                                 {QStringLiteral("bash"), QStringLiteral("-c"),
                                  QStringLiteral("for n in uts ipc net; do readlink /proc/self/ns/$n; done; echo ---; "
                                                 "tail -n +3 /proc/net/dev | cut -d: -f1 | tr -d ' '; echo ---; "
                                                 "exec \"$1\""),
                                  QStringLiteral("bash"), probe},
                                 probeEnvironment(clone, QStringLiteral("loopback")));
        QVERIFY2(run.exitCode == 0, (run.out + run.err).constData());
        const QList<QByteArray> parts = run.out.split('\n');
        QVERIFY2(parts.size() > 3, run.out.constData());
        const QList<QByteArray> ownParts = own.split('\n');
        for (int i = 0; i < 3; ++i)
            QVERIFY2(parts[i] != ownParts[i], ("this test's namespace: " + ownParts[i]).constData());
        const qsizetype first = run.out.indexOf("---\n"), second = run.out.indexOf("---\n", first + 4);
        QVERIFY2(first > 0 && second > first, run.out.constData());
        QCOMPARE(run.out.mid(first + 4, second - first - 4), QByteArray("lo\n"));
        QCOMPARE(run.out.mid(second + 4), QByteArray("loopback works\n"));
    }

    // Where the kernel refuses a namespace the fence needs, it stops with one line that names it, and the
    // command does not run.
    void refusedNamespaceStopsTheFence_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("named");
        QTest::newRow("user") << QStringLiteral("user") << QStringLiteral("no user namespace");
        QTest::newRow("network") << QStringLiteral("net") << QStringLiteral("no network namespace");
        QTest::newRow("host name") << QStringLiteral("uts") << QStringLiteral("no host name (UTS) namespace");
        QTest::newRow("IPC") << QStringLiteral("ipc") << QStringLiteral("no IPC namespace");
    }
    void refusedNamespaceStopsTheFence()
    {
        QFETCH(QString, refused);
        QFETCH(QString, named);
        FakeClone clone;
        QVERIFY(clone.make());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELLIDOR_FENCE_REFUSE"), refused);
        env.remove(QStringLiteral("PELLIDOR_TEST_UNFENCED"));
        const Run run = runFence(clone, clone.file(QStringLiteral("build")),
                                 {shell(), QStringLiteral("-c"), QStringLiteral("echo ran")}, env);
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.out.isEmpty(), run.out.constData());
        QVERIFY2(run.err.startsWith("fence: ") && run.err.count('\n') == 1 && run.err.contains(named.toUtf8()),
                 run.err.constData());
    }

    // No open descriptor of the caller's but 0-2 reaches the command (one opened on a file outside would
    // write past the fence), and none the fence's first process holds leads to a writable file outside
    // (its hold on its own script is on the read-only checkout).
    void callersDescriptorsAreClosed()
    {
        FakeClone clone;
        QVERIFY(clone.make());
        const QString outside = clone.folder.file(QStringLiteral("outside.txt"));
        QVERIFY(writeFile(outside, {}));
        const QStringList openingTwo = {QStringLiteral("bash"), QStringLiteral("-c"),
                                        QStringLiteral("exec 7>>\"$0\" 100>>\"$0\" && exec \"$@\""), outside};
        const Run run =
            runFence(clone, clone.file(QStringLiteral("build")),
                     {QStringLiteral("bash"), QStringLiteral("-c"),
                      QStringLiteral("for f in /proc/$$/fd/* /proc/1/fd/*; do n=${f##*/}; "
                                     "  [[ $n =~ ^[0-9]+$ ]] && [ \"$n\" -gt 2 ] && [ -L \"$f\" ] || continue; "
                                     "  [ \"${f#/proc/1/}\" = \"$f\" ] && echo \"open: $f -> $(readlink \"$f\")\"; "
                                     "  if [ -f \"$f\" ] && (: >> \"$f\") 2>/dev/null; then echo \"writable: $f -> "
                                     "$(readlink \"$f\")\"; fi; "
                                     "done; "
                                     "(echo escaped >&7) 2>/dev/null; (echo escaped >&100) 2>/dev/null; echo done")},
                     QProcessEnvironment::systemEnvironment(), openingTwo);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.out, QByteArray("done\n"));
        QFile file(outside);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray());
    }

    // A writable folder that is not there (the build folder of a fresh clone) is made; one that cannot be
    // made stops the fence with one line that names it.
    void missingWritableFolderIsMade()
    {
        FakeClone clone;
        QVERIFY(clone.make());
        const QStringList write = {shell(), QStringLiteral("-c"),
                                   QStringLiteral("echo x > \"$PELLIDOR_TEST_WRITABLE/made\"")};
        const Run made = runFence(clone, QStringLiteral("fresh-build"), write);
        QVERIFY2(made.exitCode == 0, made.err.constData());
        QVERIFY(QFile::exists(clone.file(QStringLiteral("fresh-build/made"))));

        const Run refused = runFence(clone, QStringLiteral("tests/tsan.supp/build"), write);
        QVERIFY(refused.exitCode != 0);
        QVERIFY2(refused.err.startsWith("fence: ") && refused.err.count('\n') == 1 &&
                     refused.err.contains("\"tests/tsan.supp/build\""),
                 refused.err.constData());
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

// The loopback probe: a connection to a server of its own on 127.0.0.1 carries a byte.
static bool loopbackWorks()
{
    const auto failed = [](const char* what) {
        std::printf("%s: %s\n", what, std::strerror(errno));
        return false;
    };
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0 || client < 0)
        return failed("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 1) != 0 ||
        ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return failed("listen");
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return failed("connect");
    const int accepted = ::accept(server, nullptr, nullptr);
    char byte = 0;
    if (accepted < 0 || ::write(client, "x", 1) != 1 || ::read(accepted, &byte, 1) != 1 || byte != 'x')
        return failed("transfer");
    std::printf("loopback works\n");
    return true;
}

int main(int argc, char** argv)
{
    // The probes started by the cases above, before anything of Qt's.
    const QByteArray probe = qgetenv("PELLIDOR_FENCE_PROBE");
    if (probe == "1") {
        std::printf("probe ran\n");
        return 0;
    }
    if (probe == "loopback")
        return loopbackWorks() ? 0 : 1;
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
