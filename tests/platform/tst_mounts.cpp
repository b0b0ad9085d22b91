/*
 * Checks how file system type names are classified, then that the drive list and the directory
 * reader agree with that classification on the running machine. The first test is a table of type
 * names and expected kinds. The second takes the mounts from the kernel's own table, so its cases
 * vary by machine and it needs /proc mounted.
 */
#include "platform/dir_reader.h"
#include "platform/mounts.h"
#include "support/test_support.h"

#include <QtTest>

using plat::FileSystemKind;

class TestMounts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kinds_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<FileSystemKind>("kind");
        // An empty type name counts as Pseudo. A "fuse." prefix alone decides nothing: fuse.lxcfs
        // belongs here, fuse.sshfs is Data.
        for (const char* type : {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "debugfs", "tracefs",
                                 "securityfs", "bpf", "mqueue", "fuse.lxcfs", ""})
            QTest::newRow(type) << QByteArray(type) << FileSystemKind::Pseudo;
        for (const char* type : {"tmpfs", "ramfs", "overlay", "squashfs", "autofs"})
            QTest::newRow(type) << QByteArray(type) << FileSystemKind::Virtual;
        for (const char* type : {"ext4", "btrfs", "xfs", "vfat", "ntfs3", "nfs4", "fuseblk", "fuse.sshfs"})
            QTest::newRow(type) << QByteArray(type) << FileSystemKind::Data;
    }
    void kinds()
    {
        QFETCH(QByteArray, type);
        QFETCH(FileSystemKind, kind);
        QCOMPARE(plat::fileSystemKind(type), kind);
    }

    // The drive list and the walk read the same classification: no drive is a folder the walk
    // refuses, and the kernel's folders are neither drives nor walked.
    void driveListAndWalkAgree()
    {
        const QStringList drives = plat::dataMountPoints();
        QCOMPARE(drives.first(), QStringLiteral("/"));
        for (const QString& drive : drives) {
            plat::DirReader reader(drive);
            QVERIFY2(reader.isOpen(), qPrintable(drive));
            QVERIFY2(!reader.onPseudoFileSystem(), qPrintable(drive));
        }
        // The type each mount point shows: the last line that mounts over it wins.
        QByteArray table;
        QCOMPARE(plat::readWholeFile(QStringLiteral("/proc/self/mountinfo"), table), plat::ReadStatus::Ok);
        QMap<QByteArray, QByteArray> shown;
        for (const QByteArray& line : table.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            // Optional fields make the type's position vary, so it is found from the lone "-": in
            // "36 35 98:0 / /mnt rw shared:1 - ext4 ..." the dash is field 7, the type field 8 and
            // the mount point field 4.
            const qsizetype dash = fields.indexOf(QByteArray("-"));
            // Skips the empty piece after the last newline, and mount points with octal escapes
            // such as \040 for a space, which are not the real path as written.
            if (fields.size() >= 5 && dash > 4 && dash + 1 < fields.size() && !fields[4].contains('\\'))
                shown[fields[4]] = fields[dash + 1];
        }
        int pseudoSeen = 0;
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            const QString point = QString::fromUtf8(it.key());
            plat::DirReader reader(point);
            // A mount point this user cannot open gives the reader nothing to compare.
            if (!reader.isOpen())
                continue;
            // Virtual and Data both count as not pseudo here, so a tmpfs must not be reported as
            // one.
            const bool pseudo = plat::fileSystemKind(it.value()) == FileSystemKind::Pseudo;
            const QByteArray what = it.key() + ' ' + it.value();
            QVERIFY2(reader.onPseudoFileSystem() == pseudo, what.constData());
            if (pseudo) {
                ++pseudoSeen;
                QVERIFY2(!drives.contains(point), what.constData());
            }
        }
        // Without this the loop could pass having compared no pseudo file system.
        QVERIFY(pseudoSeen > 0);  // /proc at least
    }
};

QTEST_GUILESS_MAIN(TestMounts)
#include "tst_mounts.moc"
