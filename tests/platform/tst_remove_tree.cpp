// Deleting for good: a whole tree goes, links go as links, and a folder on the way that was swapped
// for a link between the listing and the delete makes that delete fail instead of reaching the
// link's target.
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/removal_guard.h"
#include "platform/remove_tree.h"
#include "platform/trash.h"
#include "support/test_support.h"
#include "util/path_commands.h"

#include <QProcess>
#include <QtTest>

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The guarded folders are tried for real inside a fake root: a child process changes its root to a
// folder the test made (chroot), so "/", "/usr" and the home folder are that folder's own, and a
// fault could only empty the test's folder. Each of these must be refused by every remove and move.
// Whatever is directly below the root stays, a file too.
const char* const kGuarded[] = {
    "/",      "//",         "/usr",        "/usr/", "/./usr", "/x/../usr", "/usr/.",     "/bin",
    "/empty", "/home/user", "/home/user/", "/home", "usr",    "x/..",      "/link-home", "/home/user/to-usr",
    "/a.txt"};
// These go: the guard is no wall around everything.
const char* const kRemovable[] = {"/usr/share/doc", "/home/user/doc", "/usr/a.txt"};

bool writeText(const char* path, const QByteArray& text)
{
    FILE* f = std::fopen(path, "w");
    return f && std::fwrite(text.constData(), 1, size_t(text.size()), f) == size_t(text.size()) && std::fclose(f) == 0;
}

// Changes the root to the given folder: as root at once, else as root of a new user namespace (which
// needs a process of one thread, as the test's child is before its application object exists).
bool changeRoot(const char* folder)
{
    if (::chroot(folder) == 0)
        return ::chdir("/") == 0;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (errno != EPERM || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    if (!writeText("/proc/self/setgroups", "deny") ||
        !writeText("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
        !writeText("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
        return false;
    return ::chroot(folder) == 0 && ::chdir("/") == 0;
}

// The child's side: 0 when every guarded path was refused and every other one removed, 77 when the
// root cannot be changed here, else the number of faults (each told on stderr).
int checkInsideFakeRoot(const char* root)
{
    if (!changeRoot(root))
        return 77;
    ::setenv("HOME", "/home/user", 1);
    ::setenv("XDG_DATA_HOME", "/home/user/.local/share", 1);
    int faults = 0;
    const auto expect = [&](bool ok, const char* what, const char* path) {
        if (!ok) {
            std::fprintf(stderr, "fault: %s %s\n", what, path);
            ++faults;
        }
    };
    QList<QByteArray> guarded(std::begin(kGuarded), std::end(kGuarded));
    // Aliases longer than PATH_MAX, which the kernel refuses whole; the operations reach them a
    // piece at a time, and so must the guard.
    const QByteArray slashes(4100, '/');
    QByteArray dots;
    while (dots.size() < 4200)
        dots += "./";
    guarded << slashes << slashes + "empty" << slashes + "home/user" << slashes + "a.txt"
            << "/home/" + dots + "user"
            << "/home/user/" + dots << "/usr/share/" + dots + "..";
    for (const QByteArray& bytes : std::as_const(guarded)) {
        const QString p = plat::pathFromBytes(bytes);
        const char* path = bytes.size() < 60 ? bytes.constData() : "(a long alias)";
        expect(plat::isGuardedFromRemoval(p), "not guarded:", path);
        QString error;
        expect(!plat::removePathTree(p, &error) && error == plat::removalGuardReason(), "removed for good:", path);
        error.clear();
        expect(!plat::moveToTrash(p, &error) && error == plat::removalGuardReason(), "trashed:", path);
        error.clear();
        expect(!plat::moveListedToTrash(p, std::nullopt, &error) && error == plat::removalGuardReason(),
               "trashed as listed:", path);
        expect(!plat::removeEmptyFolder(p), "removed as empty:", path);
        expect(rg_Velmora_MingLingJi::rg_CopyOrMovePath(p, QStringLiteral("/moved"), true) == 0, "moved:", path);
    }
    // The root as a held folder: whatever the name, nothing below it goes.
    const int held = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const char* name : {"a.txt", "usr", "no-such-name", ""})
        expect(plat::checkRemovalGuard(held, name).guarded, "not guarded in the root:", name);
    ::close(held);
    for (const char* path : kRemovable) {
        expect(!plat::isGuardedFromRemoval(QString::fromUtf8(path)), "guarded:", path);
        expect(plat::removePathTree(QString::fromUtf8(path)), "not removed:", path);
    }
    return faults;
}

}  // namespace

class TestRemoveTree : public QObject {
    Q_OBJECT

    static bool link(const QString& target, const QString& at)
    {
        return ::symlink(plat::pathToBytes(target).constData(), plat::pathToBytes(at).constData()) == 0;
    }

private Q_SLOTS:
    void treesAndLinks()
    {
        testsupport::TempHome home;
        const QString tree = home.file(QStringLiteral("tree"));
        QVERIFY(plat::makeFolderChain(tree + QStringLiteral("/a/b")));
        QVERIFY(testsupport::writeRaw(tree + QStringLiteral("/a/b/c.txt"), "c"));
        const QString outside = home.file(QStringLiteral("outside.txt"));
        QVERIFY(testsupport::writeRaw(outside, "o"));
        QVERIFY(link(outside, tree + QStringLiteral("/a/link")));
        QVERIFY(link(home.file(QStringLiteral("kept")), tree + QStringLiteral("/dangling")));
        QVERIFY(plat::makeFolderChain(home.file(QStringLiteral("kept"))));
        QVERIFY(plat::removePathTree(tree));
        QVERIFY(!plat::pathExists(tree));
        QCOMPARE(testsupport::readRaw(outside), QByteArray("o"));
        QVERIFY(plat::statPath(home.file(QStringLiteral("kept"))).isDir());

        // A link row goes as a link; a missing name, and a name that is no entry of its folder, are
        // failures (never the folder the name leads to: "/" is not tried here, as a fault would empty it).
        const QString fileLink = home.file(QStringLiteral("file-link"));
        QVERIFY(link(outside, fileLink));
        QVERIFY(plat::removePathTree(fileLink));
        QVERIFY(!plat::pathExists(fileLink));
        QCOMPARE(testsupport::readRaw(outside), QByteArray("o"));
        const QString inner = home.file(QStringLiteral("inner"));
        QVERIFY(plat::makeFolderChain(inner));
        QVERIFY(!plat::removePathTree(inner + QStringLiteral("/..")));
        QVERIFY(!plat::removePathTree(inner + QStringLiteral("/.")));
        QVERIFY(plat::statPath(inner).isDir());
        QCOMPARE(testsupport::readRaw(outside), QByteArray("o"));
        QVERIFY(!plat::removePathTree(home.file(QStringLiteral("missing"))));
    }

    // "/", the folders directly below it (spelt in any way, or reached through a link) and the home
    // folder are refused by the delete, the trash, the empty-folder remove and a move; their content
    // stays. Tried inside a fake root (see checkInsideFakeRoot), never on the real ones.
    void guardedFoldersInsideAFakeRoot()
    {
        testsupport::TempHome home;
        const QString root = home.file(QStringLiteral("root"));
        const auto at = [&](const char* relative) { return plat::joinPath(root, QString::fromUtf8(relative)); };
        for (const char* folder : {"usr/share/doc", "usr/bin", "empty", "x", "home/user/doc", "home/user/.local/share"})
            QVERIFY(plat::makeFolderChain(at(folder)));
        for (const char* file : {"usr/share/x.txt", "usr/bin/y", "usr/share/doc/d.txt", "home/user/kept.txt",
                                 "home/user/doc/d.txt", "a.txt", "usr/a.txt"})
            QVERIFY(testsupport::writeRaw(at(file), "x"));
        QVERIFY(link(QStringLiteral("usr/bin"), at("bin")));  // as on a merged-/usr system
        QVERIFY(link(QStringLiteral("/home/user"), at("link-home")));
        QVERIFY(link(QStringLiteral("/usr"), at("home/user/to-usr")));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELLIDOR_FAKE_ROOT"), root);
        // The leak check reads /proc, which the fake root does not have.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        if (child.exitCode() == 77)
            QSKIP("the root cannot be changed here (needs root or a user namespace)");
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().constData());

        for (const char* kept : {"usr/share/x.txt", "usr/bin/y", "home/user/kept.txt", "a.txt"})
            QCOMPARE(testsupport::readRaw(at(kept)), QByteArray("x"));
        for (const char* kept : {"empty", "x"})
            QVERIFY(plat::statPath(at(kept)).isDir());
        for (const char* link : {"bin", "link-home", "home/user/to-usr"})
            QCOMPARE(plat::statPath(at(link), false).type, plat::FileType::Symlink);
        for (const char* gone : {"usr/share/doc", "home/user/doc", "usr/a.txt"})
            QVERIFY(!plat::pathExists(at(gone)));
        QVERIFY(!plat::pathExists(at("moved")));
    }

    // The test's own home folder (HOME) is refused outside a fake root too.
    void homeFolderIsRefused()
    {
        testsupport::TempHome home;
        const QString own = home.file(QStringLiteral("home"));
        QVERIFY(testsupport::writeRaw(own + QStringLiteral("/kept.txt"), "k"));
        QVERIFY(plat::isGuardedFromRemoval(own + QStringLiteral("/")));
        QString error;
        QVERIFY(!plat::removePathTree(own, &error));
        QCOMPARE(error, plat::removalGuardReason());
        QVERIFY(!plat::moveToTrash(own));
        QCOMPARE(testsupport::readRaw(own + QStringLiteral("/kept.txt")), QByteArray("k"));
        QVERIFY(!plat::isGuardedFromRemoval(home.path()));
    }

    // Other spellings of the (test's) home folder lead to the same folder, and the guard judges the
    // folder, not the text: longer than PATH_MAX too, which the kernel refuses whole but the removes
    // reach a piece at a time.
    void homeAliasesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("prefix");  // before the temporary folder's path
        QTest::addColumn<QByteArray>("middle");  // between it and "home"
        QTest::addColumn<QByteArray>("suffix");  // after "home"
        QByteArray dots;
        while (dots.size() < PATH_MAX)
            dots += "./";
        QTest::newRow("trailing slash") << QByteArray() << QByteArray("/") << QByteArray("/");
        QTest::newRow("dots before it, over PATH_MAX") << QByteArray() << "/" + dots << QByteArray();
        QTest::newRow("dots after it, over PATH_MAX") << QByteArray() << QByteArray("/") << "/" + dots;
        QTest::newRow("4100 leading slashes") << QByteArray(4100, '/') << QByteArray("/") << QByteArray();
        QTest::newRow("slashes and dots") << QByteArray(2000, '/') << "//" + dots << QByteArray("//.");
    }
    void homeAliasesAreRefused()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, middle);
        QFETCH(QByteArray, suffix);
        testsupport::TempHome home;
        const QString own = home.file(QStringLiteral("home"));
        QVERIFY(testsupport::writeRaw(own + QStringLiteral("/kept.txt"), "k"));
        const QString alias = plat::pathFromBytes(prefix + plat::pathToBytes(home.path()) + middle + "home" + suffix);
        QVERIFY(plat::isGuardedFromRemoval(alias));
        QString error;
        QVERIFY(!plat::removePathTree(alias, &error));
        QCOMPARE(error, plat::removalGuardReason());
        error.clear();
        QVERIFY(!plat::moveToTrash(alias, &error));
        QCOMPARE(error, plat::removalGuardReason());
        error.clear();
        QVERIFY(!plat::moveListedToTrash(alias, std::nullopt, &error));
        QCOMPARE(error, plat::removalGuardReason());
        QVERIFY(!plat::removeEmptyFolder(alias));
        QCOMPARE(plat::lastError(), EPERM);
        QCOMPARE(rg_Velmora_MingLingJi::rg_CopyOrMovePath(alias, home.file(QStringLiteral("moved")), true), 0);
        QCOMPARE(testsupport::readRaw(own + QStringLiteral("/kept.txt")), QByteArray("k"));
        QVERIFY(!plat::pathExists(home.file(QStringLiteral("moved"))));
    }

    // What the guard cannot examine counts as guarded, with the system's reason: a failure of any of
    // its examinations (through the failure switch) keeps an ordinary folder from every remove, the
    // trash and a move. Only a missing entry is no reason to refuse.
    void unexaminedIsRefused_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("after");  // examinations that pass before the failure
        QTest::newRow("EIO on the first") << EIO << 0;
        QTest::newRow("EACCES on the first") << EACCES << 0;
        QTest::newRow("EIO on the second") << EIO << 1;
        QTest::newRow("EACCES on the fourth") << EACCES << 3;
        QTest::newRow("EIO on the sixth") << EIO << 5;
    }
    void unexaminedIsRefused()
    {
        QFETCH(int, error);
        QFETCH(int, after);
        testsupport::TempHome home;
        const QString folder = home.file(QStringLiteral("folder"));
        QVERIFY(plat::makeFolderChain(folder));
        QVERIFY(testsupport::writeRaw(folder + QStringLiteral("/kept.txt"), "k"));
        const QString reason = plat::errorText(error);
        const auto failing = [&] {
            plat::clearFailuresForTesting();
            plat::failForTesting(plat::FsOp::Stat, folder, plat::InjectedFailure{-1, error, after});
        };

        QString text;
        failing();
        QVERIFY(!plat::removePathTree(folder, &text));
        QVERIFY2(text.endsWith(reason), qPrintable(text));
        QCOMPARE(testsupport::readRaw(folder + QStringLiteral("/kept.txt")), QByteArray("k"));
        failing();
        const plat::RemovalGuardVerdict verdict = plat::checkRemovalGuard(folder);
        QVERIFY(verdict.guarded);
        QCOMPARE(verdict.error, error);
        QVERIFY2(verdict.reason.endsWith(reason), qPrintable(verdict.reason));
        text.clear();
        failing();
        QVERIFY(!plat::moveToTrash(folder, &text));
        QVERIFY2(text.endsWith(reason), qPrintable(text));
        text.clear();
        failing();
        QVERIFY(!plat::moveListedToTrash(folder, std::nullopt, &text));
        QVERIFY2(text.endsWith(reason), qPrintable(text));
        failing();
        QVERIFY(!plat::removeEmptyFolder(folder));
        QCOMPARE(plat::lastError(), error);  // not "not empty": it never came to the remove
        failing();
        QCOMPARE(rg_Velmora_MingLingJi::rg_CopyOrMovePath(folder, home.file(QStringLiteral("moved")), true), 0);
        plat::clearFailuresForTesting();
        QCOMPARE(testsupport::readRaw(folder + QStringLiteral("/kept.txt")), QByteArray("k"));
        QVERIFY(!plat::pathExists(home.file(QStringLiteral("moved"))));

        // Missing: nothing to guard, and the remove says what is wrong.
        QVERIFY(!plat::checkRemovalGuard(home.file(QStringLiteral("missing/x"))).guarded);
        QVERIFY(!plat::checkRemovalGuard(folder + QStringLiteral("/missing")).guarded);
        QVERIFY(!plat::removePathTree(folder + QStringLiteral("/missing"), &text));
        QCOMPARE(text, plat::errorText(ENOENT));
    }

    // A row whose folder is known as it was listed: reached through links, at any depth (a path
    // longer than PATH_MAX too), and only while the path still leads to that folder.
    void listedFolderAtAnyDepth()
    {
        testsupport::TempHome home;
        const QString top = home.file(QStringLiteral("top"));
        QVERIFY(plat::makeFolderChain(top));
        QVERIFY(link(top, home.file(QStringLiteral("via"))));
        QByteArray relative;
        int folder = ::open(plat::pathToBytes(top).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folder >= 0);
        for (int i = 0; i < 80; ++i) {
            const QByteArray name = QByteArray(60, 'a' + char(i % 26));
            QCOMPARE(::mkdirat(folder, name.constData(), 0755), 0);
            const int next = ::openat(folder, name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(folder);
            folder = next;
            QVERIFY(folder >= 0);
            relative += '/' + name;
        }
        const int file = ::openat(folder, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(file >= 0);
        ::close(file);
        struct stat st;
        QCOMPARE(::fstat(folder, &st), 0);
        const plat::FolderIdentity listed{(quint64(major(st.st_dev)) << 32) | minor(st.st_dev), quint64(st.st_ino)};
        const QString deep = home.file(QStringLiteral("via")) + plat::pathFromBytes(relative + "/f.txt");
        QVERIFY(plat::pathToBytes(deep).size() > PATH_MAX);

        // Another folder's identity: the path leads elsewhere now.
        const plat::FileInfo other = plat::statPath(top);
        QString error;
        QVERIFY(!plat::removePathTree(deep, &error, plat::FolderIdentity{other.device, other.inode}));
        QCOMPARE(error, QStringLiteral("所在文件夹已被替换，不是列出时的那个文件夹"));
        QVERIFY(::faccessat(folder, "f.txt", F_OK, AT_SYMLINK_NOFOLLOW) == 0);
        // Unknown: the link on the way is refused.
        QVERIFY(!plat::removePathTree(deep, &error));
        QCOMPARE(error, QStringLiteral("路径经过链接，无法确认所在文件夹仍是列出时的那个"));
        QVERIFY2(plat::removePathTree(deep, &error, listed), qPrintable(error));
        QVERIFY(::faccessat(folder, "f.txt", F_OK, AT_SYMLINK_NOFOLLOW) != 0);
        ::close(folder);
        // The fixture's own removal cannot take paths this long: the chain goes from its top.
        QVERIFY(plat::removePathTree(top + QStringLiteral("/") + QString(60, u'a')));
    }

    void swappedFolderFails_data()
    {
        QTest::addColumn<QString>("row");      // below "listed"
        QTest::addColumn<QString>("swapped");  // the folder below "listed" replaced by a link
        QTest::newRow("parent of a file") << "sub/f.txt"
                                          << "sub";
        QTest::newRow("grandparent of a file") << "sub/deeper/f.txt"
                                               << "sub";
        QTest::newRow("parent of a folder") << "sub/folder"
                                            << "sub";
        QTest::newRow("the listed root") << "sub/f.txt"
                                         << "";
    }
    // A real planted link: the listed folder's content moved away and a link to the victim's folder,
    // which holds the same names, put in its place.
    void swappedFolderFails()
    {
        QFETCH(QString, row);
        QFETCH(QString, swapped);
        testsupport::TempHome home;
        const QString listed = home.file(QStringLiteral("listed"));
        const QString victim = home.file(QStringLiteral("victim"));
        for (const QString& base : {listed, victim}) {
            QVERIFY(plat::makeFolderChain(plat::joinPath(base, QStringLiteral("sub/deeper"))));
            QVERIFY(plat::makeFolderChain(plat::joinPath(base, QStringLiteral("sub/folder"))));
            QVERIFY(testsupport::writeRaw(plat::joinPath(base, QStringLiteral("sub/f.txt")), "f"));
            QVERIFY(testsupport::writeRaw(plat::joinPath(base, QStringLiteral("sub/deeper/f.txt")), "f"));
            QVERIFY(testsupport::writeRaw(plat::joinPath(base, QStringLiteral("sub/folder/g.txt")), "g"));
        }
        const QString from = swapped.isEmpty() ? listed : plat::joinPath(listed, swapped);
        const QString to = swapped.isEmpty() ? victim : plat::joinPath(victim, swapped);
        QCOMPARE(std::rename(plat::pathToBytes(from).constData(),
                             plat::pathToBytes(home.file(QStringLiteral("moved-away"))).constData()),
                 0);
        QVERIFY(link(to, from));

        QVERIFY(!plat::removePathTree(plat::joinPath(listed, row)));
        QVERIFY(plat::pathExists(plat::joinPath(victim, row)));
        QCOMPARE(testsupport::readRaw(plat::joinPath(victim, QStringLiteral("sub/folder/g.txt"))), QByteArray("g"));
        // Through the real folder the same delete works.
        QVERIFY(plat::removePathTree(plat::joinPath(victim, row)));
        QVERIFY(!plat::pathExists(plat::joinPath(victim, row)));
    }
};

int main(int argc, char** argv)
{
    if (const char* root = std::getenv("PELLIDOR_FAKE_ROOT"))
        return checkInsideFakeRoot(root);
    QCoreApplication app(argc, argv);
    TestRemoveTree test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_remove_tree.moc"
