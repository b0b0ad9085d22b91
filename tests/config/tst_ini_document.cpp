/*
 * Checks the INI document through its whole cycle: load or parse text, change values, turn the
 * sections into one canonical text, and save it if it differs from what the file is known to hold.
 * The digest stands for that known content and moves on after a successful save. Saving lets
 * events run between sections, so two tests install a hook that changes or saves the same document
 * in the middle of a save. Hook and forced failures live outside the document and are reset after
 * each test.
 */
#include "config/ini_document.h"
#include "config/product_texts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/test_support.h"

#include <QtTest>

using namespace rg_Velmora_MingLingJi;
using testsupport::readRaw;
using testsupport::TempHome;
using testsupport::writeRaw;

namespace {

// Builds the file form a save produces: the byte-order mark FF FE, then UTF-16LE text. An empty
// text still gives the two mark bytes.
QByteArray utf16File(const QString& text)
{
    return QByteArray("\xFF\xFE", 2) + rg_VelmoraNeiCunPeiZhiJiLei::utf16LeBytes(text);
}

quint64 inodeOf(const QString& path) { return plat::statPath(path).inode; }

// The document the pump hook works on while a save runs.
rg_VelmoraNeiCunPeiZhiJiLei* g_pumpTarget = nullptr;
// The hook is a lambda without captures, so it reaches its document and its call count through
// these globals. The count also lets it act on the first call alone.
int g_pumpCalls = 0;

}  // namespace

class TestIniDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        plat::setPumpForTesting(nullptr);
        plat::clearFailuresForTesting();
        // The document was local to the test and is gone by now, so the pointer must not outlive
        // it.
        g_pumpTarget = nullptr;
    }

    // Parsing then serialising gives the canonical text: sorted, no blanks, nothing unparsable.
    void parseAndSerialise_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // A line is split at its first "=", so later ones belong to the value.
        QTest::newRow("value with =") << u"[a]\r\nk=v=w\r\n"_qs << u"[a]\r\nk=v=w\r\n"_qs;
        QTest::newRow("upper case section first")
            << u"[a]\r\nk=v\r\n[A]\r\nx=1\r\n"_qs << u"[A]\r\nx=1\r\n[a]\r\nk=v\r\n"_qs;
        QTest::newRow("repeated section merges, last value wins")
            << u"[a]\r\nk=1\r\nm=2\r\n[b]\r\nz=0\r\n[a]\r\nk=3\r\n"_qs << u"[a]\r\nk=3\r\nm=2\r\n[b]\r\nz=0\r\n"_qs;
        // A header must start at the first character of its line. " [a]" therefore opens nothing,
        // and " [b]" is a line without "=" inside [a], so k=v lands in [a]; x=1 has no section and
        // is dropped.
        QTest::newRow("lines before the first header, blanks, no =")
            << u"x=1\r\n [a]\r\n\r\n[a]\r\n [b]\r\nnoequals\r\nk=v\r\n"_qs << u"[a]\r\nk=v\r\n"_qs;
        QTest::newRow("empty key") << u"[a]\r\n=x\r\n"_qs << u"[a]\r\n=x\r\n"_qs;
        // The header test comes before the search for "=", otherwise this line would be read as a
        // key.
        QTest::newRow("header with =") << u"[k=v]\r\na=b\r\n"_qs << u"[k=v]\r\na=b\r\n"_qs;
        QTest::newRow("empty section name") << u"[]\r\na=b\r\n"_qs << u"[]\r\na=b\r\n"_qs;
        QTest::newRow("section without keys dropped") << u"[e]\r\n[a]\r\nk=v\r\n"_qs << u"[a]\r\nk=v\r\n"_qs;
        // With no section opened, k=v counts as a line before the first header and the result is
        // empty.
        QTest::newRow("lone [ is no header") << u"[\r\nk=v\r\n"_qs << QString();
        QTest::newRow("LF lines") << u"[a]\nk=v\nj=w"_qs << u"[a]\r\nj=w\r\nk=v\r\n"_qs;
        // One line break is chosen for the whole text. This one has no CR LF and is split at CR,
        // so the LF stays inside the value.
        QTest::newRow("CR lines, LF inside value") << u"[a]\rk=v\nw\r"_qs << u"[a]\r\nk=v\nw\r\n"_qs;
        QTest::newRow("CR LF wins, lone CR and LF stay in values")
            << u"[a]\r\nk=1\r2\r\nj=3\n4\r\n"_qs << u"[a]\r\nj=3\n4\r\nk=1\r2\r\n"_qs;
        // The order follows UTF-16 code units, not code points: U+10000 is stored as D800 DC00 and
        // so comes before U+E000.
        QTest::newRow("code unit order") << u"[s]\r\n中=1\r\nab=2\r\na=3\r\nB=4\r\n\U00010000=5\r\n\uE000=6\r\n"_qs
                                         << u"[s]\r\nB=4\r\na=3\r\nab=2\r\n中=1\r\n\U00010000=5\r\n\uE000=6\r\n"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void parseAndSerialise()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        rg_VelmoraNeiCunPeiZhiJiLei doc;
        doc.rg_ParseText(input);
        QCOMPARE(doc.rg_ToText(), output);
        QCOMPARE(doc.textSnapshot(), output);
    }

    // Blanks around "=" belong to the key and the value, so "k = v" is found under "k " and not
    // under "k".
    void spacesAreKept()
    {
        rg_VelmoraNeiCunPeiZhiJiLei doc;
        doc.rg_ParseText(u"[a]\r\nk = v\r\n"_qs);
        const auto& keys = doc.sections().at(u"a"_qs);
        QCOMPARE(keys.size(), size_t(1));
        QCOMPARE(keys.begin()->first, u"k "_qs);
        QCOMPARE(keys.begin()->second, u" v"_qs);
        QVERIFY(!keys.count(u"k"_qs));
    }

    void saveWritesCanonicalFileOnceAndOnlyWhenChanged()
    {
        TempHome home;
        const QString path = home.file(u"program/软件配置.ini"_qs);
        rg_VelmoraNeiCunPeiZhiJiLei doc;
        doc.rg_LoadFromFile(path, 2);  // missing: empty document
        // Nothing to save and no file on disk count as equal, so the save succeeds without
        // writing.
        QVERIFY(doc.rg_SaveToFile());
        QVERIFY2(!plat::pathExists(path), "an empty document creates no file");

        doc.rg_SetValue(u"a"_qs, u"k"_qs, u"v"_qs);
        doc.rg_SetValue(u"A"_qs, u"x"_qs, u"1"_qs);
        QVERIFY(doc.rg_SaveToFile());
        // The bytes are spelled out here so that a mistake in utf16LeBytes cannot hide in both the
        // result and the expectation. The literal is split before the 1 because "\01" would be
        // read as one octal escape.
        static const char raw[] = "\xFF\xFE[\0A\0]\0\r\0\n\0x\0=\0"
                                  "1\0\r\0\n\0[\0a\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0";
        // The subtraction drops the terminator the compiler adds; the last written \0 is the high
        // byte of the final LF.
        const QByteArray expected(raw, sizeof raw - 1);
        QCOMPARE(readRaw(path), expected);

        // Saved again unchanged, or loaded and saved: the file is not touched.
        const quint64 inode = inodeOf(path);
        QVERIFY(doc.rg_SaveToFile());
        rg_VelmoraNeiCunPeiZhiJiLei again;
        QCOMPARE(again.rg_LoadFromFile(path, 2), 1);
        // Loading the file gives the same digest as having saved it, which is why the save below
        // has nothing to do.
        QCOMPARE(again.digest(), doc.digest());
        // An empty path means the loaded one, the same as leaving the argument out.
        QVERIFY(again.rg_SaveToFile(QString()));
        QCOMPARE(inodeOf(path), inode);

        // A changed value rewrites it; the save goes to the loaded path.
        again.rg_SetValue(u"a"_qs, u"k"_qs, u"w"_qs);
        QVERIFY(again.rg_SaveToFile());
        QVERIFY(inodeOf(path) != inode);
        QCOMPARE(readRaw(path), utf16File(u"[A]\r\nx=1\r\n[a]\r\nk=w\r\n"_qs));
    }

    // The values do not change here, but the file has a blank line and its sections are out of
    // order. The save compares texts, not values, so it still rewrites the file.
    void nonCanonicalFileIsRewritten()
    {
        TempHome home;
        const QString path = home.file(u"settings.ini"_qs);
        QVERIFY(writeRaw(path, utf16File(u"\r\n[b]\r\nk=1\r\n[a]\r\nk=2\r\n"_qs)));
        rg_VelmoraNeiCunPeiZhiJiLei doc;
        doc.rg_LoadFromFile(path, 2);
        QVERIFY(doc.rg_SaveToFile());
        QCOMPARE(readRaw(path), utf16File(u"[a]\r\nk=2\r\n[b]\r\nk=1\r\n"_qs));
    }

    void valueLineBreaksSurviveSaveAndLoad()
    {
        TempHome home;
        const QString path = home.file(u"s.ini"_qs);
        rg_VelmoraNeiCunPeiZhiJiLei doc;
        doc.rg_LoadFromFile(path, 2);
        doc.rg_SetValue(u"a"_qs, u"lf"_qs, u"1\n2"_qs);
        // A lone CR survives because the saved text has CR LF line ends, and those win when the
        // file is split again. The CR LF inside the third value cannot be told from a line end.
        doc.rg_SetValue(u"a"_qs, u"cr"_qs, u"1\r2"_qs);
        doc.rg_SetValue(u"a"_qs, u"crlf"_qs, u"1\r\n2=3"_qs);
        QVERIFY(doc.rg_SaveToFile());
        rg_VelmoraNeiCunPeiZhiJiLei back;
        back.rg_LoadFromFile(path, 2);
        const auto& keys = back.sections().at(u"a"_qs);
        QCOMPARE(keys.at(u"lf"_qs), u"1\n2"_qs);
        QCOMPARE(keys.at(u"cr"_qs), u"1\r2"_qs);
        QCOMPARE(keys.at(u"crlf"_qs), u"1"_qs);  // cut at the CR LF; the rest became a key line
        QCOMPARE(keys.at(u"2"_qs), u"3"_qs);
    }

    void loadModes()
    {
        TempHome home;
        const QString path = home.file(u"m.ini"_qs);
        // No byte-order mark, text ends at U+0000, odd last byte ignored.
        QVERIFY(writeRaw(path, rg_VelmoraNeiCunPeiZhiJiLei::utf16LeBytes(u"[a]\r\nk=v\r\n\0[b]\r\nj=w\r\n"_qs) + "x"));
        rg_VelmoraNeiCunPeiZhiJiLei doc;
        QCOMPARE(doc.rg_LoadFromFile(path, 0), 1);
        // Section [b] lies behind the U+0000 and is not read.
        QCOMPARE(doc.textSnapshot(), u"[a]\r\nk=v\r\n"_qs);
        QCOMPARE(doc.filePath(), path);

        // UTF-8 in mode 2 is taken as UTF-16: nothing useful, no crash. Mode 1 detects it.
        QVERIFY(writeRaw(path, QByteArray("[a]\r\nk=v\r\n")));
        // The return value is 1 even when nothing useful was found, and also for a missing file
        // below, so it says nothing about the content.
        QCOMPARE(doc.rg_LoadFromFile(path, 2), 1);
        QVERIFY(doc.sections().empty());
        // The same bytes now give their section: mode 1 recognises UTF-8 without a mark. The cases
        // below add UTF-8 with a mark and UTF-16.
        QCOMPARE(doc.rg_LoadFromFile(path, 1), 1);
        QCOMPARE(doc.textSnapshot(), u"[a]\r\nk=v\r\n"_qs);
        QVERIFY(writeRaw(path, QByteArray("\xEF\xBB\xBF[\xE4\xB8\xBB]\r\n\xE9\x94\xAE=\xE5\x80\xBC\r\n")));
        doc.rg_LoadFromFile(path, 1);
        QCOMPARE(doc.textSnapshot(), u"[主]\r\n键=值\r\n"_qs);
        QVERIFY(writeRaw(path, utf16File(u"[a]\r\nk=中\r\n"_qs)));
        doc.rg_LoadFromFile(path, 1);
        QCOMPARE(doc.textSnapshot(), u"[a]\r\nk=中\r\n"_qs);

        // A load replaces everything that was there.
        doc.rg_SetValue(u"x"_qs, u"y"_qs, u"z"_qs);
        QCOMPARE(doc.rg_LoadFromFile(home.file(u"missing.ini"_qs), 3), 1);
        QVERIFY(doc.sections().empty());
    }

    void productTexts()
    {
        // Both texts are globals, so they are emptied first to show that fillProductTexts sets
        // them itself.
        rg_ProductTitle.clear();
        rg_ProductDescription.clear();
        fillProductTexts();
        QCOMPARE(rg_ProductTitle, u"Velmora·Pellidor"_qs);
        // The description of 643 characters, and the rule for hidden folders after it.
        QCOMPARE(rg_ProductDescription.size(), 643 + 87);
        for (const QString& part :
             {u"2024-12-31"_qs, u"【文字筛选】"_qs, u"【长度筛选】"_qs, u"【时间筛选】"_qs, u"【重复筛选】"_qs,
              u"*.htm|*.html|*.txt"_qs, u"名称以“.”开头的文件夹是隐藏文件夹"_qs})
            QVERIFY2(rg_ProductDescription.contains(part), qPrintable(part));
    }

    void fallbackFileNamedAfterTheTitle()
    {
        TempHome home;
        // Has to run before the load, because the name of the fallback file is made from the
        // title.
        fillProductTexts();
        QCOMPARE(rg_ProductTitle, u"Velmora·Pellidor"_qs);
        const QString fallback = home.file(u"program/Velmora·Pellidor.ini"_qs);
        // Written by another editor: UTF-8 without a byte-order mark.
        QVERIFY(writeRaw(fallback, u"[主界面]\r\nk=v\r\n"_qs.toUtf8()));

        const QString path = rg_VelmoraNeiCunPeiZhiJiLei::settingsFilePath();
        QCOMPARE(path, home.file(u"program/软件配置.ini"_qs));
        rg_VelmoraNeiCunPeiZhiJiLei doc;
        // The named file is missing, so mode 2 takes the file called after the title in the same
        // folder. That one is read as UTF-8, although mode 2 takes the named file as UTF-16.
        doc.rg_LoadFromFile(path, 2);
        // The document keeps the path it was asked for, so saves go there and the fallback file
        // stays as it was.
        QCOMPARE(doc.filePath(), path);
        QCOMPARE(doc.textSnapshot(), u"[主界面]\r\nk=v\r\n"_qs);

        // Unchanged settings still move to the named file at the next save.
        QVERIFY(doc.rg_SaveToFile());
        QCOMPARE(readRaw(path), utf16File(u"[主界面]\r\nk=v\r\n"_qs));
        QCOMPARE(readRaw(fallback), u"[主界面]\r\nk=v\r\n"_qs.toUtf8());

        // Only mode 2 falls back.
        QVERIFY(plat::removeFile(path));
        // The fallback file still exists, so the empty result shows that mode 0 did not look for
        // it.
        doc.rg_LoadFromFile(path, 0);
        QVERIFY(doc.sections().empty());
    }

    void failedSaveKeepsOldFileAndIsRetried()
    {
        TempHome home;
        const QString path = home.file(u"f.ini"_qs);
        rg_VelmoraNeiCunPeiZhiJiLei doc;
        doc.rg_LoadFromFile(path, 2);
        doc.rg_SetValue(u"a"_qs, u"k"_qs, u"old"_qs);
        QVERIFY(doc.rg_SaveToFile());
        const QByteArray oldBytes = readRaw(path);
        const QString oldDigest = doc.digest();

        doc.rg_SetValue(u"a"_qs, u"k"_qs, u"new"_qs);
        plat::failForTesting(plat::FsOp::Write, path);
        QVERIFY(!doc.rg_SaveToFile());
        QVERIFY(!doc.rg_SaveToFile());  // still failing, still reported
        // The digest must stay at the old content after a failed save. If it moved on, the retry
        // would find nothing changed and "new" would never reach the disk.
        QCOMPARE(doc.digest(), oldDigest);
        QCOMPARE(readRaw(path), oldBytes);

        plat::clearFailuresForTesting();
        QVERIFY(doc.rg_SaveToFile());
        QCOMPARE(readRaw(path), utf16File(u"[a]\r\nk=new\r\n"_qs));
        QVERIFY(doc.digest() != oldDigest);
    }

    // A file that cannot be read, or not even examined, is not missing: it keeps its content.
    void unreadableFileIsNeverOverwritten_data()
    {
        QTest::addColumn<plat::FsOp>("failing");
        QTest::newRow("read") << plat::FsOp::Read;
        QTest::newRow("stat") << plat::FsOp::Stat;
    }
    void unreadableFileIsNeverOverwritten()
    {
        QFETCH(plat::FsOp, failing);
        TempHome home;
        const QString path = home.file(u"u.ini"_qs);
        const QByteArray original = utf16File(u"[a]\r\nk=precious\r\n[b]\r\nk=2\r\n"_qs);
        QVERIFY(writeRaw(path, original));
        plat::failForTesting(failing, path);
        rg_VelmoraNeiCunPeiZhiJiLei doc;
        QCOMPARE(doc.rg_LoadFromFile(path, 2), 1);
        QVERIFY(doc.sections().empty());
        // The document now holds a single value. Saving it would replace both sections of a file
        // whose content was never seen.
        doc.rg_SetValue(u"a"_qs, u"other"_qs, u"1"_qs);
        QVERIFY(!doc.rg_SaveToFile());
        plat::clearFailuresForTesting();
        QCOMPARE(readRaw(path), original);
        // Another target is fine.
        QVERIFY(doc.rg_SaveToFile(home.file(u"elsewhere.ini"_qs)));
    }

    void saveTargets()
    {
        TempHome home;
        rg_VelmoraNeiCunPeiZhiJiLei doc;
        doc.rg_SetValue(u"a"_qs, u"k"_qs, u"v"_qs);
        QVERIFY(!doc.rg_SaveToFile());  // no path given, none loaded

        // Another path is written even when the text equals what the loaded file holds.
        const QString loaded = home.file(u"one.ini"_qs);
        doc.rg_LoadFromFile(loaded, 2);
        // Set a second time because loading the missing file has emptied the document.
        doc.rg_SetValue(u"a"_qs, u"k"_qs, u"v"_qs);
        QVERIFY(doc.rg_SaveToFile());
        const QString copy = home.file(u"new/folder/two.ini"_qs);
        // The check for unchanged text applies to the loaded file alone. The folders leading to
        // the new target are made on the way.
        QVERIFY(doc.rg_SaveToFile(copy));
        QCOMPARE(readRaw(copy), readRaw(loaded));
    }

    // Events processed between sections may change the document; the text being built stays whole.
    void handlerChangingTheDocumentDuringSave()
    {
        TempHome home;
        const QString path = home.file(u"p.ini"_qs);
        rg_VelmoraNeiCunPeiZhiJiLei doc;
        doc.rg_LoadFromFile(path, 2);
        doc.rg_SetValue(u"a"_qs, u"k"_qs, u"1"_qs);
        doc.rg_SetValue(u"b"_qs, u"k"_qs, u"2"_qs);
        g_pumpTarget = &doc;
        g_pumpCalls = 0;
        plat::setPumpForTesting([] {
            if (g_pumpCalls++ == 0)
                g_pumpTarget->rg_Clear();
        });
        // The first event call empties the document, yet both sections must arrive, so the save
        // may not walk the live sections while events run.
        QVERIFY(doc.rg_SaveToFile());
        QCOMPARE(g_pumpCalls, 2);  // once per section
        QCOMPARE(readRaw(path), utf16File(u"[a]\r\nk=1\r\n[b]\r\nk=2\r\n"_qs));
        // The cleared document differs from the file, so the next save writes it.
        QVERIFY(doc.rg_SaveToFile());
        QCOMPARE(readRaw(path), utf16File(QString()));
    }

    // A save run by a handler while another save processes events: the newest state ends on disk.
    void nestedSaveDuringSave()
    {
        TempHome home;
        const QString path = home.file(u"n.ini"_qs);
        rg_VelmoraNeiCunPeiZhiJiLei doc;
        doc.rg_LoadFromFile(path, 2);
        doc.rg_SetValue(u"a"_qs, u"k"_qs, u"old"_qs);
        g_pumpTarget = &doc;
        g_pumpCalls = 0;
        plat::setPumpForTesting([] {
            if (g_pumpCalls++ == 0) {
                g_pumpTarget->rg_SetValue(u"a"_qs, u"k"_qs, u"new"_qs);
                // The inner save finishes while the outer one still carries "old", and the outer
                // one must not put that over "new". A failing QVERIFY leaves just this hook, but
                // the test is still marked as failed.
                QVERIFY(g_pumpTarget->rg_SaveToFile());
            }
        });
        QVERIFY(doc.rg_SaveToFile());
        plat::setPumpForTesting(nullptr);
        QCOMPARE(readRaw(path), utf16File(u"[a]\r\nk=new\r\n"_qs));
        const quint64 inode = inodeOf(path);
        // The remembered digest has to match "new" as well; if it still described the outer text,
        // this save would write again and change the inode.
        QVERIFY(doc.rg_SaveToFile());
        QCOMPARE(inodeOf(path), inode);
    }
};

QTEST_GUILESS_MAIN(TestIniDocument)
#include "tst_ini_document.moc"
