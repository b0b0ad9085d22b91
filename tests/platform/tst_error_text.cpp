// The reasons of failed system calls: Chinese for the common errno values and GIO codes whatever
// the locale's messages are, the system's own text only for the rare rest.
#include "platform/error_text.h"
#include "support/test_support.h"

#include <QTest>

#include <gio/gio.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <memory>

namespace {

// The locales that give the system's messages in English (the ones every system has).
const char* const EnglishLocales[] = {"C", "C.UTF-8"};

struct GErrorFree {
    // A unique_ptr calls this for a held error only, so an ErrorPtr holding null frees nothing.
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

}  // namespace

// Each case sets the locale it needs before it asks for a text, as the locale belongs to the whole
// process and stays set from case to case. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestErrorText : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempHome> m_home;

private Q_SLOTS:
    void initTestCase() { m_home = std::make_unique<testsupport::TempHome>(); }
    // No case puts its locale back, so this is done once, after the last of them.
    void cleanupTestCase() { ::setlocale(LC_ALL, ""); }
    // Runs after each case, also one that a failed check left early, so a failure switched on
    // there cannot reach the next case.
    void cleanup() { plat::clearFailuresForTesting(); }

    // Crosses 22 values with the two locales, 44 rows in all. EACCES and EPERM are separate rows
    // that expect the same text.
    void errnoReasons_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("reason");
        const struct {
            int value;
            const char16_t* reason;
        } rows[] = {
            {EACCES, u"权限不足"},
            {EPERM, u"权限不足"},
            {ENOSPC, u"磁盘空间不足"},
            {EDQUOT, u"磁盘配额已用完"},
            {EROFS, u"只读文件系统"},
            {ENAMETOOLONG, u"文件名过长"},
            {ENOENT, u"文件不存在"},
            {EBUSY, u"设备忙"},
            {EIO, u"输入/输出错误"},
            {EEXIST, u"文件已存在"},
            {ENOTEMPTY, u"文件夹不为空"},
            {EXDEV, u"不能跨文件系统操作"},
            {ELOOP, u"符号链接过多"},
            {EISDIR, u"是一个文件夹"},
            {ENOTDIR, u"不是文件夹"},
            {EMFILE, u"打开的文件过多"},
            {ENFILE, u"系统打开的文件过多"},
            {ENOMEM, u"内存不足"},
            {ETXTBSY, u"文件正被程序使用"},
            {EINVAL, u"无效的参数"},
            {EFBIG, u"文件过大"},
            {0, u"未知错误"},
        };
        // The locale goes into the row's name to keep names unique, as in "C, EACCES".
        // strerrorname_np gives null for a number it does not know, and the fallback keeps that
        // null out of the %s.
        for (const char* locale : EnglishLocales)
            for (const auto& row : rows)
                QTest::addRow("%s, %s", locale, strerrorname_np(row.value) ? strerrorname_np(row.value) : "0")
                    << QByteArray(locale) << row.value << QString::fromUtf16(row.reason);
    }
    void errnoReasons()
    {
        QFETCH(QByteArray, locale);
        QFETCH(int, value);
        QFETCH(QString, reason);
        // setlocale returns null for a locale the system lacks, so the case fails here rather than
        // run in the one set before.
        QVERIFY(::setlocale(LC_ALL, locale.constData()));
        // Proves that the system's messages are English now; the Chinese text expected next
        // therefore cannot come from strerror.
        QCOMPARE(QByteArray(std::strerror(EACCES)), QByteArray("Permission denied"));
        QCOMPARE(plat::errorText(value), reason);
    }

    // A value without a Chinese text keeps the system's.
    void rareValuesKeepTheSystemText()
    {
        QVERIFY(::setlocale(LC_ALL, "C"));
        // The expected text is asked of the system in the same locale, so the case does not depend
        // on the C library's wording.
        QCOMPARE(plat::errorText(ENOTSOCK), QString::fromLocal8Bit(std::strerror(ENOTSOCK)));
        // A negative number is no errno value, yet it gets the system's text too, unlike 0, which
        // has a Chinese one.
        QCOMPARE(plat::errorText(-5), QString::fromLocal8Bit(std::strerror(-5)));
    }

    // A file call failed through the platform core's switch: the reason the callers show.
    void lastErrorOfAFailedCall()
    {
        QVERIFY(::setlocale(LC_ALL, "C"));
        const QString file = m_home->file(QStringLiteral("a.txt"));
        QVERIFY(testsupport::writeRaw(file, "a"));
        // The file was just written, so the refusal comes from this switch and not from the file's
        // real state.
        plat::failForTesting(plat::FsOp::Read, file);
        QByteArray data;
        QCOMPARE(plat::readWholeFile(file, data), plat::ReadStatus::Unreadable);
        QCOMPARE(plat::lastErrorText(), QStringLiteral("权限不足"));
        // Ends the made-up failure before the second half, where removing a file that was never
        // made fails for real.
        plat::clearFailuresForTesting();
        QVERIFY(!plat::removeFile(m_home->file(QStringLiteral("missing"))));
        QCOMPARE(plat::lastErrorText(), QStringLiteral("文件不存在"));
    }

    void gioReasons_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("trash");  // else opening with a program
        QTest::addColumn<QString>("reason");
        for (const char* locale : EnglishLocales) {
            // Returns the new row so that the values can be streamed into it. They must follow the
            // order and types of the columns, hence the int() around the GIO codes.
            const auto row = [locale](const char* name) -> QTestData& { return QTest::addRow("%s, %s", locale, name); };
            const QByteArray l(locale);
            row("permission denied") << l << int(G_IO_ERROR_PERMISSION_DENIED)
                                     << QByteArray("Unable to trash file /x: Permission denied") << true
                                     << QStringLiteral("权限不足");
            // This row and the next carry the same code, G_IO_ERROR_NOT_SUPPORTED; the action
            // alone decides between a place without a trash and a type without a program.
            row("no trash on the mount") << l << int(G_IO_ERROR_NOT_SUPPORTED)
                                         << QByteArray("Unable to find or create trash directory for /x") << true
                                         << QStringLiteral("该位置不支持回收站");
            row("no program for the type") << l << int(G_IO_ERROR_NOT_SUPPORTED)
                                           << QByteArray("No application is registered as handling this file") << false
                                           << QStringLiteral("没有可以打开它的程序");
            row("not found") << l << int(G_IO_ERROR_NOT_FOUND)
                             << QByteArray("Error trashing file /x: No such file or directory") << true
                             << QStringLiteral("文件不存在");
            row("no space") << l << int(G_IO_ERROR_NO_SPACE) << QByteArray("No space left on device") << true
                            << QStringLiteral("磁盘空间不足");
            row("read-only") << l << int(G_IO_ERROR_READ_ONLY) << QByteArray("Read-only file system") << true
                             << QStringLiteral("只读文件系统");
            row("busy") << l << int(G_IO_ERROR_BUSY) << QByteArray("Device or resource busy") << true
                        << QStringLiteral("设备忙");
            row("not a folder") << l << int(G_IO_ERROR_NOT_DIRECTORY)
                                << QByteArray("Unable to create trash directory /t: Not a directory") << true
                                << QStringLiteral("不是文件夹");
            // The message ends in no errno text, so the reason has to come from the code.
            row("invalid name") << l << int(G_IO_ERROR_INVALID_FILENAME) << QByteArray("Invalid filename") << true
                                << QStringLiteral("文件名无效");
            // Only a message: the errno value whose text ends it.
            row("failed, errno in the message")
                << l << int(G_IO_ERROR_FAILED) << (QByteArray("Unable to trash file /x: ") + g_strerror(EROFS)) << true
                << QStringLiteral("只读文件系统");
            // With a general code and no errno text at the end, the message itself is the reason,
            // unchanged.
            row("failed, a message alone") << l << int(G_IO_ERROR_FAILED) << QByteArray("Something else went wrong")
                                           << true << QStringLiteral("Something else went wrong");
            // With neither a telling code nor a message, the reason is the one errno 0 gets.
            row("failed, nothing said") << l << int(G_IO_ERROR_FAILED) << QByteArray() << true
                                        << QStringLiteral("未知错误");
        }
    }
    void gioReasons()
    {
        QFETCH(QByteArray, locale);
        QFETCH(int, code);
        QFETCH(QByteArray, message);
        QFETCH(bool, trash);
        QFETCH(QString, reason);
        QVERIFY(::setlocale(LC_ALL, locale.constData()));
        // The literal form takes the message as it is, with no % expansion. constData() of an
        // empty QByteArray still points to a terminated string, so the row without a message
        // passes no null.
        const ErrorPtr error(g_error_new_literal(G_IO_ERROR, code, message.constData()));
        QCOMPARE(plat::gioErrorText(error.get(), trash ? plat::GioAction::Trash : plat::GioAction::Open), reason);
    }

    void gioErrorsOfOtherDomains()
    {
        QVERIFY(::setlocale(LC_ALL, "C"));
        // Codes count only within their domain: G_FILE_ERROR_ACCES is 2, which among the GIO codes
        // is G_IO_ERROR_EXISTS. Read without its domain, this refusal would be reported as a file
        // that exists.
        const ErrorPtr file(
            g_error_new(G_FILE_ERROR, G_FILE_ERROR_ACCES, "Failed to open file “/x”: %s", g_strerror(EACCES)));
        QCOMPARE(plat::gioErrorText(file.get(), plat::GioAction::Open), QStringLiteral("权限不足"));
        // No error gives no reason, rather than the text for an unknown one. QString compares null
        // and empty as equal, so either passes.
        QCOMPARE(plat::gioErrorText(nullptr, plat::GioAction::Trash), QString());
    }
};

// Runs the cases under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestErrorText)
#include "tst_error_text.moc"
