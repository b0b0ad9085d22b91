// `cmake --install` of this build into a scratch prefix: the program, one desktop entry, the icon in
// the hicolor theme and an AppStream file, all named by one id and each taken by the desktop's own
// validators; nothing lands beside the prefix. A prefix the user cannot write fails with cmake's own
// message and nothing is written. (The desktop test runs the installed program as a user.)
#include "support/scratch_install.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::CommandRun;
using testsupport::TempFolder;

namespace {

const QString kId = QStringLiteral(PELLIDOR_APP_ID);

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The keys of the desktop entry's main group.
QMap<QString, QString> desktopEntry(const QString& path)
{
    QMap<QString, QString> keys;
    bool inMain = false;
    for (const QString& line : QString::fromUtf8(readAll(path)).split(u'\n')) {
        if (line.startsWith(u'['))
            inMain = line == u"[Desktop Entry]";
        else if (inMain && line.contains(u'=') && !line.startsWith(u'#'))
            keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return keys;
}

bool hasChinese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// A validator of the desktop that must be there (scripts/setup installs it).
CommandRun validate(const QString& tool, const QStringList& args)
{
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return {-1, tool + QStringLiteral(" is not installed (scripts/setup installs it)")};
    return testsupport::runCommand({tool}, args);
}

}  // namespace

class tst_install : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The layout a desktop looks for, each file valid: the program runs from the menu's command, the
    // entry shows a Chinese name to a Chinese desktop and sits under "Utility", the icon is there at
    // every size the theme asks for and as a drawing, and the AppStream file names the same entry.
    void installLaysOutTheDesktopFiles()
    {
        TempFolder scratch;
        const QString prefix = scratch.file(QStringLiteral("prefix"));
        const CommandRun install = testsupport::installInto(prefix);
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
        // Nothing beside the prefix.
        QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("prefix")});

        struct stat st;
        const QString program = prefix + QStringLiteral("/bin/pellidor");
        QVERIFY(::stat(QFile::encodeName(program).constData(), &st) == 0 && S_ISREG(st.st_mode));
        QCOMPARE(st.st_mode & 0555, 0555u);

        const QString entryPath = prefix + QStringLiteral("/share/applications/") + kId + QStringLiteral(".desktop");
        const QMap<QString, QString> entry = desktopEntry(entryPath);
        QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QVERIFY(!entry.value(QStringLiteral("Name")).isEmpty());
        QVERIFY(hasChinese(entry.value(QStringLiteral("GenericName[zh_CN]"))) ||
                hasChinese(entry.value(QStringLiteral("Comment[zh_CN]"))));
        QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("pellidor"));
        QCOMPARE(entry.value(QStringLiteral("Icon")), kId);
        QVERIFY(entry.value(QStringLiteral("Categories")).split(u';').contains(QStringLiteral("Utility")));
        const CommandRun entryCheck = validate(QStringLiteral("desktop-file-validate"), {entryPath});
        QVERIFY2(entryCheck.exitCode == 0 && entryCheck.output.trimmed().isEmpty(), qPrintable(entryCheck.output));

        const QString icons = prefix + QStringLiteral("/share/icons/hicolor/");
        QCOMPARE(readAll(icons + QStringLiteral("scalable/apps/") + kId + QStringLiteral(".svg")),
                 readAll(QStringLiteral(PELLIDOR_SOURCE_DIR "/resources/app/pellidor.svg")));
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString png = icons + QStringLiteral("%1x%1/apps/").arg(size) + kId + QStringLiteral(".png");
            const QImage image(png, "PNG");
            QVERIFY2(image.size() == QSize(size, size), qPrintable(png));
            int drawn = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    drawn += qAlpha(image.pixel(x, y)) == 255;
            QVERIFY2(drawn > size * size / 4, qPrintable(png));
        }

        const QString metainfo = prefix + QStringLiteral("/share/metainfo/") + kId + QStringLiteral(".metainfo.xml");
        QXmlStreamReader xml(readAll(metainfo));
        QString id, launchable;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"id")
                id = xml.readElementText();
            else if (xml.name() == u"launchable")
                launchable = xml.readElementText();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(id, kId);
        QCOMPARE(launchable, kId + QStringLiteral(".desktop"));
        const CommandRun appstream = validate(QStringLiteral("appstreamcli"),
                                              {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
        QVERIFY2(appstream.exitCode == 0, qPrintable(appstream.output));
    }

    // An install into a folder the user may not write stops with cmake's own message, and nothing is
    // made there or beside it.
    void installIntoAPrefixTheUserCannotWrite()
    {
        TempFolder scratch;
        const QString locked = scratch.file(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(locked));
        // Root writes anywhere: the install runs as another user, in a folder that user may not write.
        const bool asOtherUser = ::geteuid() == 0;
        if (asOtherUser) {
            QCOMPARE(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
            const CommandRun probe = testsupport::runCommand(
                testsupport::commandAs(true, QStringLiteral("test")),
                {QStringLiteral("-r"), QStringLiteral(PELLIDOR_BUILD_DIR "/cmake_install.cmake")});
            if (probe.exitCode != 0)
                QSKIP("another user cannot read this build folder (or none can be run as), so it cannot install "
                      "from it");
        } else {
            QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
        }
        const QStringList before = testsupport::treeListing(scratch.path());
        const CommandRun install = testsupport::installInto(locked + QStringLiteral("/prefix"), asOtherUser);
        QVERIFY(install.exitCode != 0);
        // cmake wraps its message where the path makes it long.
        QVERIFY2(install.output.simplified().contains(QStringLiteral("Maybe need administrative privileges")),
                 qPrintable(install.output));
        QCOMPARE(testsupport::treeListing(scratch.path()), before);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    tst_install test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_install.moc"
