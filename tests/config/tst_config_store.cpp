/*
 * Checks the settings store from outside: the tests put values in, then compare the raw bytes on
 * disk or read them back through a fresh store that remembers nothing of the first. Short values
 * live in the INI text and reach the disk with rg_SaveToFile, while a large value goes straight to
 * a file of its own in an "ini" folder beside the settings. The path given to rg_LoadFromFile
 * decides where both kinds go, so tests that use the disk call it first, then setCurrentSection.
 * Forced file failures are kept outside the store and are cleared after each test.
 */
#include "config/config_store.h"
#include "config/content_hash.h"
#include "platform/files.h"
#include "support/test_support.h"

#include <QDir>
#include <QtTest>

#include <unistd.h>

using namespace rg_Velmora_MingLingJi;
using testsupport::readRaw;
using testsupport::TempHome;
using testsupport::writeRaw;

namespace {

// Gives the bytes without a byte-order mark. Large value files hold just these bytes; for the INI
// file the tests put FF FE in front.
QByteArray le(const QString& text) { return rg_VelmoraNeiCunPeiZhiJiLei::utf16LeBytes(text); }
// A rewrite puts a new file in place of the old one, so an equal inode before and after a call
// shows that the file was left alone, which equal content could not show.
quint64 inodeOf(const QString& path) { return plat::statPath(path).inode; }

}  // namespace

class TestConfigStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test, also when a QVERIFY has left the test early, so a forced
    // failure cannot leak into the next one.
    void cleanup() { plat::clearFailuresForTesting(); }

    // CR LF ends a line of the INI file, so rg_SetText stores it as U+001E and rg_GetText turns it
    // back. A lone LF needs no replacement and is stored as it is.
    void textValuesKeepLineBreaksOutOfTheFile()
    {
        TempHome home;
        const QString path = home.file(u"t.ini"_qs);
        rg_VelmoraPeiZhiLei store;
        store.rg_LoadFromFile(path, 2);
        store.setCurrentSection(u"主界面"_qs);
        QVERIFY(store.rg_SetText(u"k"_qs, u"a\r\nb"_qs));
        // The literal is split because a hex escape takes as many hex digits as follow: in one
        // piece, "\x1Eb" would be a single character. Before "y", which is no hex digit, no split
        // is needed.
        QCOMPARE(store.rg_GetRawText(u"主界面"_qs, u"k"_qs, QString()), u"a\x1E"
                                                                        "b"_qs);
        QCOMPARE(store.rg_GetText(u"k"_qs), u"a\r\nb"_qs);
        store.rg_SetText(u"lf"_qs, u"a\nb"_qs);
        // rg_SetValue stores the text without conversion, so each U+001E put in here comes back
        // from rg_GetText as CR LF.
        store.rg_SetValue(u"主界面"_qs, u"rs"_qs, u"x\x1Ey\x1E"_qs);
        QVERIFY(store.rg_SaveToFile());
        QCOMPARE(readRaw(path), QByteArray("\xFF\xFE", 2) + le(u"[主界面]\r\nk=a\x1E"
                                                               "b\r\nlf=a\nb\r\nrs=x\x1Ey\x1E\r\n"_qs));

        rg_VelmoraPeiZhiLei back;
        back.rg_LoadFromFile(path, 2);
        back.setCurrentSection(u"主界面"_qs);
        QCOMPARE(back.rg_GetText(u"k"_qs), u"a\r\nb"_qs);
        QCOMPARE(back.rg_GetText(u"lf"_qs), u"a\nb"_qs);
        QCOMPARE(back.rg_GetText(u"rs"_qs), u"x\r\ny\r\n"_qs);
        // A default goes through the same conversion as a stored value: "d" with U+001E comes out
        // as "d" with CR LF. rg_GetRawText on the next line leaves its default alone.
        QCOMPARE(back.rg_GetText(u"missing"_qs, u"d\x1E"_qs), u"d\r\n"_qs);
        QCOMPARE(back.rg_GetRawText(u"nosection"_qs, u"k"_qs, u"raw\x1E"_qs), u"raw\x1E"_qs);
        back.setCurrentSection(u"other"_qs);
        QCOMPARE(back.rg_GetText(u"k"_qs, u"def"_qs), u"def"_qs);
        QVERIFY2(back.sections().count(u"other"_qs) == 0, "a read creates nothing");
    }

    // The stored text is read as leading blanks, an optional sign and ASCII digits up to the first
    // other character, so "  42abc" gives 42. Results outside the int range are held at its ends
    // instead of wrapping.
    void integers_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("blanks digits letters") << u"  42abc"_qs << 42;
        QTest::newRow("letters only") << u"abc"_qs << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("negative") << u"-17"_qs << -17;
        QTest::newRow("plus") << u"+5"_qs << 5;
        QTest::newRow("too large saturates") << u"99999999999"_qs << 2147483647;
        QTest::newRow("too small saturates") << u"-99999999999"_qs << int(-2147483647 - 1);
        QTest::newRow("fullwidth digits are not digits") << u"４２"_qs << 0;
    }
    void integers()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        rg_VelmoraPeiZhiLei store;
        store.setCurrentSection(u"s"_qs);
        store.rg_SetValue(u"s"_qs, u"k"_qs, stored);
        // The default 7 is for an absent key alone. A key that is present but has no digits, even
        // an empty one, gives 0.
        QCOMPARE(store.rg_GetInt(u"k"_qs, 7), expected);
    }

    void integerAndBooleanRoundTrips()
    {
        rg_VelmoraPeiZhiLei store;
        store.setCurrentSection(u"s"_qs);
        QCOMPARE(store.rg_GetInt(u"k"_qs, -3), -3);
        // Written as a subtraction because 2147483648 does not fit an int, so negating that
        // literal would not be an int expression.
        QVERIFY(store.rg_SetInt(u"k"_qs, -2147483647 - 1));
        QCOMPARE(store.rg_GetRawText(u"s"_qs, u"k"_qs, QString()), u"-2147483648"_qs);
        QCOMPARE(store.rg_GetInt(u"k"_qs, 0), -2147483647 - 1);

        QCOMPARE(store.rg_GetBool(u"b"_qs, true), true);
        QCOMPARE(store.rg_GetBool(u"b"_qs, false), false);
        QVERIFY(store.rg_SetBool(u"b"_qs, true));
        QCOMPARE(store.rg_GetRawText(u"s"_qs, u"b"_qs, QString()), u"真"_qs);
        QCOMPARE(store.rg_GetBool(u"b"_qs, false), true);
        store.rg_SetBool(u"b"_qs, false);
        QCOMPARE(store.rg_GetRawText(u"s"_qs, u"b"_qs, QString()), u"假"_qs);
        QCOMPARE(store.rg_GetBool(u"b"_qs, true), false);
        // Just the exact text 真 counts as true. Near misses, including one with a trailing blank,
        // and the empty text read as false even though the default passed is true, because the key
        // exists.
        for (const QString& other : {u"真 "_qs, u"true"_qs, u"1"_qs, QString()}) {
            store.rg_SetValue(u"s"_qs, u"b"_qs, other);
            QVERIFY2(!store.rg_GetBool(u"b"_qs, true), qPrintable(other));
        }
    }

    void largeValuesLiveInTheirOwnFiles()
    {
        TempHome home;
        rg_VelmoraPeiZhiLei store;
        store.rg_LoadFromFile(home.file(u"program/软件配置.ini"_qs), 2);
        store.setCurrentSection(u"文件归类"_qs);
        const QString key = u"Velmora按钮批次"_qs;
        // The file name is the section in brackets followed by the key. The folder "ini" stands
        // beside the settings file.
        const QString file = home.file(u"program/ini/[文件归类]Velmora按钮批次"_qs);
        QCOMPARE(store.largeValuePath(key), file);

        // A missing file gives the default and is not created until the value differs from it.
        QCOMPARE(store.rg_ReadLargeValue(key, u"默认"_qs), u"默认"_qs);
        // The read before it made the default the known value of the missing file, so writing that
        // same text succeeds with nothing to do.
        QVERIFY(store.rg_WriteLargeValue(key, u"默认"_qs));
        QVERIFY(!plat::pathExists(file));

        QVERIFY(store.rg_WriteLargeValue(key, u"a\r\nb"_qs));
        QCOMPARE(readRaw(file), le(u"a\r\nb"_qs));
        QVERIFY2(store.sections().empty(), "the INI text holds nothing for a large value");

        // Read and written back unchanged: untouched. Changed: rewritten.
        rg_VelmoraPeiZhiLei other;
        // A second store starts without knowledge of the file. Its read supplies the text that
        // later writes are compared with, so the equal write is skipped and "c" is not.
        other.rg_LoadFromFile(home.file(u"program/软件配置.ini"_qs), 2);
        other.setCurrentSection(u"文件归类"_qs);
        QCOMPARE(other.rg_ReadLargeValue(key, u"默认"_qs), u"a\r\nb"_qs);
        const quint64 inode = inodeOf(file);
        QVERIFY(other.rg_WriteLargeValue(key, u"a\r\nb"_qs));
        QCOMPARE(inodeOf(file), inode);
        QVERIFY(other.rg_WriteLargeValue(key, u"c"_qs));
        QCOMPARE(readRaw(file), le(u"c"_qs));

        // The empty value is written every time; an empty file reads as empty, not as the default.
        QVERIFY(other.rg_WriteLargeValue(key, QString()));
        QCOMPARE(readRaw(file), QByteArray());
        const quint64 emptyInode = inodeOf(file);
        QVERIFY(other.rg_WriteLargeValue(key, QString()));
        // The contrast with the unchanged write above is intended: an empty value gets no such
        // comparison, so even a repeated one replaces the file.
        QVERIFY(inodeOf(file) != emptyInode);
        QCOMPARE(other.rg_ReadLargeValue(key, u"默认"_qs), QString());

        // A value holding U+0000 comes back whole.
        QVERIFY(other.rg_WriteLargeValue(key, QStringView(u"x\0y", 3).toString()));
        QCOMPARE(other.rg_ReadLargeValue(key), QStringView(u"x\0y", 3).toString());
    }

    // The settings and their large values may name the user's files: the owner's alone. Links
    // planted at their places are never read into the settings nor written through.
    void settingsFilesAreTheOwnersAlone()
    {
        TempHome home;
        // Records the message boxes the store asks for, so that the test can count them and check
        // their text.
        testsupport::ScriptedMessageBoxes boxes;
        const QString ini = home.file(u"program/软件配置.ini"_qs);
        const QString key = u"Velmora按钮批次"_qs;
        rg_VelmoraPeiZhiLei store;
        store.rg_LoadFromFile(ini, 2);
        store.setCurrentSection(u"s"_qs);
        store.rg_SetText(u"k"_qs, u"mine"_qs);
        QVERIFY(store.rg_SaveToFile());
        QVERIFY(store.rg_WriteLargeValue(key, u"long"_qs));
        const QString value = store.largeValuePath(key);
        // The mask keeps the permission bits, including set-user-ID, set-group-ID and sticky, so
        // 0600 also means that none of those three is set.
        QCOMPARE(plat::statPath(ini).mode & 07777, 0600u);
        QCOMPARE(plat::statPath(value).mode & 07777, 0600u);
        QVERIFY(boxes.asked().isEmpty());

        const QByteArray victimText = QByteArray("\xFF\xFE", 2) + le(u"[s]\r\nk=victim\r\n"_qs);
        const QString victim = home.file(u"victim.ini"_qs);
        QVERIFY(writeRaw(victim, victimText));
        // Both files are swapped for links to a readable, well-formed settings file. If a link
        // were followed, "victim" would turn up in the values read below or its file would change.
        for (const QString& place : {ini, value}) {
            QVERIFY(plat::removeFile(place));
            QCOMPARE(::symlink(plat::pathToBytes(victim).constData(), plat::pathToBytes(place).constData()), 0);
        }
        // The value has to differ from the saved one: an unchanged text would be skipped as
        // already on disk and the refusal would not be reached.
        store.rg_SetText(u"k"_qs, u"changed"_qs);
        QVERIFY(!store.rg_SaveToFile());
        QVERIFY(!store.rg_WriteLargeValue(key, u"changed"_qs));

        rg_VelmoraPeiZhiLei reread;
        reread.rg_LoadFromFile(ini, 2);
        reread.setCurrentSection(u"s"_qs);
        QCOMPARE(reread.rg_GetText(u"k"_qs), QString());
        QCOMPARE(reread.rg_ReadLargeValue(key, u"默认"_qs), u"默认"_qs);
        QCOMPARE(readRaw(victim), victimText);
        // With false as the second argument the link itself is examined, not what it points to.
        // This shows that the refused writes did not replace the links either.
        QCOMPARE(plat::statPath(ini, false).type, plat::FileType::Symlink);
        QCOMPARE(plat::statPath(value, false).type, plat::FileType::Symlink);
        QCOMPARE(boxes.asked().size(), 2);  // once for each place
    }

    // Another user who may write to the program folder can plant a link at "ini" or files of their
    // own there: no large value is written through the link, and no file of theirs is read as the
    // user's own settings (the user is told once per file); such a settings file is not written over.
    void settingsOfAnotherUserAreNotTaken()
    {
        TempHome home;
        testsupport::ScriptedMessageBoxes boxes;
        const QString ini = home.file(u"program/软件配置.ini"_qs);
        const QString key = u"Velmora按钮批次"_qs;
        const QString elsewhere = home.file(u"elsewhere"_qs);
        QVERIFY(plat::makeFolderChain(elsewhere));
        // The link stands where the store would make its "ini" folder, and it leads to a real
        // folder, so a write that followed it would succeed and leave a file there.
        QCOMPARE(::symlink(plat::pathToBytes(elsewhere).constData(),
                           plat::pathToBytes(home.file(u"program/ini"_qs)).constData()),
                 0);
        rg_VelmoraPeiZhiLei store;
        store.rg_LoadFromFile(ini, 2);
        store.setCurrentSection(u"s"_qs);
        QVERIFY(!store.rg_WriteLargeValue(key, u"long"_qs));
        // Hidden entries are listed too, so a leftover temporary file with a leading dot would
        // also be noticed.
        QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QVERIFY(plat::removeFile(home.file(u"program/ini"_qs)));
        QVERIFY(store.rg_WriteLargeValue(key, u"long"_qs));
        // With the link gone the store makes the folder itself, open to its owner and nobody else.
        QCOMPARE(plat::statPath(home.file(u"program/ini"_qs)).mode & 07777, 0700u);
        QVERIFY(boxes.asked().isEmpty());

        // Giving a file to another user needs root. The skip comes this late so that the link
        // checks above run for ordinary users too.
        if (!testsupport::canGiveFilesAway())
            QSKIP("another user's files need root to be made");
        const QByteArray planted = QByteArray("\xFF\xFE", 2) + le(u"[s]\r\nk=planted\r\n"_qs);
        QVERIFY(writeRaw(ini, planted));
        const QString value = store.largeValuePath(key);
        QVERIFY(writeRaw(value, le(u"planted"_qs)));
        // Content and place stay what the store expects and just the owner differs, so ownership
        // must be what makes the reads below fall back to defaults.
        for (const QString& file : {ini, value})
            QCOMPARE(::chown(plat::pathToBytes(file).constData(), 65534, 65534), 0);
        rg_VelmoraPeiZhiLei reread;
        reread.rg_LoadFromFile(ini, 2);
        reread.setCurrentSection(u"s"_qs);
        QCOMPARE(reread.rg_GetText(u"k"_qs), QString());
        QCOMPARE(reread.rg_ReadLargeValue(key, u"默认"_qs), u"默认"_qs);
        // Gives the save something new to write, so its failure comes from the foreign file and
        // not from a text that is already saved.
        reread.rg_SetText(u"k"_qs, u"mine"_qs);
        QVERIFY(!reread.rg_SaveToFile());
        QCOMPARE(readRaw(ini), planted);
        QCOMPARE(boxes.asked().size(), 2);  // once for each file
        for (const plat::MessageBoxRequest& box : boxes.asked())
            QVERIFY2(box.text.contains(u"不属于当前用户"_qs), qPrintable(box.text));
    }

    // Two different values may share the 31-bit content hash; the second must still reach its file.
    void changedLargeValueIsWrittenEvenWhenItsHashCollides()
    {
        const QString first = u"1,6,"_qs, second = u"2,1,"_qs;
        // The hash takes the UTF-16 text in 4-byte words, two characters at a time, as h = h * 5 +
        // word. The commas and lengths agree, so what counts is 5 * '1' + '6' = 5 * 49 + 54 = 299
        // and 5 * '2' + '1' = 5 * 50 + 49 = 299.
        QCOMPARE(contentHash31(QStringView(first)), contentHash31(QStringView(second)));
        TempHome home;
        const QString file = home.file(u"ini/[s]k"_qs);
        rg_VelmoraPeiZhiLei store;
        store.rg_LoadFromFile(home.file(u"软件配置.ini"_qs), 2);
        store.setCurrentSection(u"s"_qs);
        QVERIFY(store.rg_WriteLargeValue(u"k"_qs, first));
        // A store that compared hashes alone would take this for the value it has just written,
        // return true and leave the first text on disk.
        QVERIFY(store.rg_WriteLargeValue(u"k"_qs, second));
        QCOMPARE(readRaw(file), le(second));

        // Known from a read, and known as the default of a missing file.
        rg_VelmoraPeiZhiLei reader;
        reader.rg_LoadFromFile(home.file(u"软件配置.ini"_qs), 2);
        reader.setCurrentSection(u"s"_qs);
        QCOMPARE(reader.rg_ReadLargeValue(u"k"_qs), second);
        QVERIFY(reader.rg_WriteLargeValue(u"k"_qs, first));
        QCOMPARE(readRaw(file), le(first));
        // No file exists for this key, so the default becomes the known value. The write after it
        // differs in text but not in hash, and must create the file.
        QCOMPARE(reader.rg_ReadLargeValue(u"missing"_qs, first), first);
        QVERIFY(reader.rg_WriteLargeValue(u"missing"_qs, second));
        QCOMPARE(readRaw(home.file(u"ini/[s]missing"_qs)), le(second));
    }

    // Each row gives the file a section and key lead to. A settings file with the shipped name
    // adds no prefix; another one puts its base name in front, so two settings files in one folder
    // keep their large values apart.
    void largeValueNames_data()
    {
        QTest::addColumn<QString>("iniFile");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");  // relative to the temporary folder; empty: no file can hold it
        QTest::newRow("shipped name, no prefix") << u"软件配置.ini"_qs << u"s"_qs << u"k"_qs << u"ini/[s]k"_qs;
        QTest::newRow("other name is the prefix") << u"other.ini"_qs << u"s"_qs << u"k"_qs << u"ini/other[s]k"_qs;
        QTest::newRow("backslash and colon are plain characters")
            << u"a.ini"_qs << u"s"_qs << u"a\\b:c"_qs << u"ini/a[s]a\\b:c"_qs;
        // A slash would make the name a path and could lead out of the "ini" folder; a NUL would
        // end the name early in system calls. Such names get no file at all instead of an altered
        // one.
        QTest::newRow("slash in key") << u"软件配置.ini"_qs << u"s"_qs << u"../../x"_qs << QString();
        QTest::newRow("slash in section") << u"软件配置.ini"_qs << u"a/b"_qs << u"k"_qs << QString();
        QTest::newRow("NUL in key") << u"软件配置.ini"_qs << u"s"_qs << QStringView(u"k\0x", 3).toString() << QString();
    }
    void largeValueNames()
    {
        QFETCH(QString, iniFile);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TempHome home;
        rg_VelmoraPeiZhiLei store;
        store.rg_LoadFromFile(home.file(iniFile), 2);
        store.setCurrentSection(section);
        // An unusable name shows up in three ways: an empty path, a write that returns false and a
        // read that gives the default. The "ini" folder must not be made on the way.
        if (expected.isEmpty()) {
            QCOMPARE(store.largeValuePath(key), QString());
            QVERIFY(!store.rg_WriteLargeValue(key, u"v"_qs));
            QCOMPARE(store.rg_ReadLargeValue(key, u"d"_qs), u"d"_qs);
            QVERIFY2(!plat::pathExists(home.file(u"ini"_qs)), "nothing was written");
        } else {
            QCOMPARE(store.largeValuePath(key), home.file(expected));
            QVERIFY(store.rg_WriteLargeValue(key, u"v"_qs));
            QCOMPARE(readRaw(home.file(expected)), le(u"v"_qs));
        }
    }

    // Without a loaded path there is no folder to put "ini" in, so a store used in memory alone
    // refuses large values but still hands out defaults.
    void largeValueWithoutSettingsPathFails()
    {
        rg_VelmoraPeiZhiLei store;
        store.setCurrentSection(u"s"_qs);
        QCOMPARE(store.largeValuePath(u"k"_qs), QString());
        QVERIFY(!store.rg_WriteLargeValue(u"k"_qs, u"v"_qs));
        QCOMPARE(store.rg_ReadLargeValue(u"k"_qs, u"d"_qs), u"d"_qs);
    }

    void failedLargeValueWriteIsRetried()
    {
        TempHome home;
        rg_VelmoraPeiZhiLei store;
        store.rg_LoadFromFile(home.file(u"软件配置.ini"_qs), 2);
        store.setCurrentSection(u"s"_qs);
        const QString file = home.file(u"ini/[s]k"_qs);
        QVERIFY(store.rg_WriteLargeValue(u"k"_qs, u"old"_qs));

        plat::failForTesting(plat::FsOp::Write, file);
        QVERIFY(!store.rg_WriteLargeValue(u"k"_qs, u"new"_qs));
        // The repeat matters: had the failed text been remembered as written, this call would see
        // no change and return true while the file still holds "old".
        QVERIFY(!store.rg_WriteLargeValue(u"k"_qs, u"new"_qs));
        QCOMPARE(readRaw(file), le(u"old"_qs));
        plat::clearFailuresForTesting();
        QVERIFY(store.rg_WriteLargeValue(u"k"_qs, u"new"_qs));
        QCOMPARE(readRaw(file), le(u"new"_qs));

        // A missing "ini" folder that cannot be made fails too.
        rg_VelmoraPeiZhiLei fresh;
        fresh.rg_LoadFromFile(home.file(u"sub/软件配置.ini"_qs), 2);
        fresh.setCurrentSection(u"s"_qs);
        // The folder "sub" is missing as well, so the failure strikes the parent that has to be
        // made before "ini".
        plat::failForTesting(plat::FsOp::MakeFolder, home.file(u"sub"_qs));
        QVERIFY(!fresh.rg_WriteLargeValue(u"k"_qs, u"v"_qs));
    }

    void unreadableLargeValueIsNotOverwritten()
    {
        TempHome home;
        rg_VelmoraPeiZhiLei store;
        store.rg_LoadFromFile(home.file(u"软件配置.ini"_qs), 2);
        store.setCurrentSection(u"s"_qs);
        const QString file = home.file(u"ini/[s]k"_qs);
        QVERIFY(plat::makeFolderChain(home.file(u"ini"_qs)));
        QVERIFY(writeRaw(file, le(u"precious"_qs)));

        plat::failForTesting(plat::FsOp::Read, file);
        // The caller gets the default and cannot tell a failed read from a missing file, so the
        // store has to remember the difference for later writes.
        QCOMPARE(store.rg_ReadLargeValue(u"k"_qs, u"d"_qs), u"d"_qs);
        // This text equals the default just returned, yet the write must not pass as unchanged,
        // because the real content is unknown. The empty value on the next line is refused too,
        // although it otherwise skips the comparison.
        QVERIFY(!store.rg_WriteLargeValue(u"k"_qs, u"d"_qs));
        QVERIFY(!store.rg_WriteLargeValue(u"k"_qs, QString()));
        plat::clearFailuresForTesting();
        QCOMPARE(readRaw(file), le(u"precious"_qs));

        // Once read, it may be written again.
        QCOMPARE(store.rg_ReadLargeValue(u"k"_qs, u"d"_qs), u"precious"_qs);
        QVERIFY(store.rg_WriteLargeValue(u"k"_qs, u"new"_qs));
        QCOMPARE(readRaw(file), le(u"new"_qs));

        // One that cannot even be examined is not written over, whether it was read or not.
        plat::failForTesting(plat::FsOp::Stat, file);
        // The store wrote this file itself a moment ago, but that does not help: when the place
        // cannot be examined, the write fails.
        QVERIFY(!store.rg_WriteLargeValue(u"k"_qs, u"newer"_qs));
        plat::clearFailuresForTesting();
        QCOMPARE(readRaw(file), le(u"new"_qs));
    }
};

// A QCoreApplication is enough here, as no window is opened. The include below brings in the moc
// output, needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestConfigStore)
#include "tst_config_store.moc"
