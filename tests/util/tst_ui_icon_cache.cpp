// The SVG icon render cache: records, runs with and without the cache file, damaged files,
// scaling, backgrounds and formats, and the built-in icons.
#include "config/content_hash.h"
#include "config/ui_caches.h"
#include "platform/files.h"
#include "platform/ui/canvas.h"
#include "platform/ui/scale.h"
#include "platform/ui/svg_kit.h"
#include "support/test_support.h"
#include "util/ui/icon_cache.h"

#include <QTest>
#include <QtEndian>

using namespace rg_Velmora_MingLingJi;

namespace {

// Checks the icon cache from outside, through the returned bytes, a running count of real SVG
// renders and the raw bytes of the cache block. A typical test renders into the block in memory,
// rg_SvgIconCacheBlob, has rg_SaveIconCacheAndCloseInputBox write it to the file, calls newRun to
// forget what is in memory and asks again; an unchanged render count then proves that the file
// served the request. records() splits a block by a layout stated here, independently of the cache
// code. Tests that use the cache set up a temporary home first, so they start without a cache
// file.
struct Record {
    quint32 length;
    QList<qint32> key;  // hash, width, height, format[, background]
    QByteArray data;
};

// Needs four readable bytes at p. The position may be unaligned, since image data of odd length
// shifts the record after it.
qint32 le32(const QByteArray& b, qsizetype p) { return qFromLittleEndian<qint32>(b.constData() + p); }

// Reads a cache block back, knowing which records carry a background (the test wrote them).
QList<Record> records(const QByteArray& block, const QList<bool>& withBackground)
{
    QList<Record> out;
    qsizetype p = 0;
    // Nothing in a record tells whether the fifth field is present, so the walk takes one flag per
    // record. With 10 bytes of data a plain record fills 4 + 16 + 10 = 30 bytes, one with a
    // background 34.
    for (bool bg : withBackground) {
        Record r;
        r.length = quint32(le32(block, p));
        const int fields = bg ? 5 : 4;
        for (int i = 0; i < fields; ++i)
            r.key << le32(block, p + 4 + 4 * i);
        // mid() quietly shortens at the end of the block, so a cut record is caught by the
        // position check after the loop and not here.
        r.data = block.mid(p + 4 + 4 * fields, r.length);
        p += 4 + 4 * fields + r.length;
        out << r;
    }
    // Ending anywhere but at the exact end means a cut record, left-over bytes or a wrong flag,
    // and gives an empty list. A check of the list's size therefore covers the whole block.
    return p == block.size() ? out : QList<Record>();
}

// A new run of the program: nothing loaded yet.
void newRun() { resetIconCacheForTesting(); }

// The red square spans 2 to 8 of a 10 by 10 view, so the corners stay background and the centre is
// red. Rendered at 20 by 20 it covers 4 to 16.
const QByteArray kSquare = QByteArrayLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect x=\"2\" y=\"2\" width=\"6\" height=\"6\" "
    "fill=\"#ff0000\"/></svg>");

}  // namespace

class TestUiIconCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { newRun(); }
    // Qt Test runs this after a failed test too, so neither a changed scale nor a closer that
    // refers to a test's local variable reaches the next test.
    void cleanup()
    {
        plat::ui::setScaleFactorForTesting(0);
        setSharedInputBoxCloser(nullptr);
    }

    void firstRunWritesRecordsSecondRunRendersNothing()
    {
        testsupport::TempHome home;
        QVERIFY(plat::removeEmptyFolder(home.programFolder()));  // a first start makes it
        // The counter runs on across newRun, so the tests compare differences and not absolute
        // values.
        const int before = plat::ui::svgRenderCount();
        const QByteArray file = rg_RenderSvgResourceIcon(508, 24, 24, false);
        const QByteArray folder = rg_RenderSvgResourceIcon(516, 24, 24, false);
        const QByteArray glyph = rg_RenderSvgResourceIcon(529, 16, 16, false);
        QCOMPARE(rg_RenderSvgResourceIcon(508, 24, 24, false), file);  // the same request again
        // Four requests, three renders: the repeated 508 came from the block in memory.
        QCOMPARE(plat::ui::svgRenderCount() - before, 3);
        QVERIFY(file.startsWith("\x89PNG"));
        QCOMPARE(plat::ui::imageFromBytes(glyph).size(), QSize(16, 16));

        // Rendering fills the block in memory alone; the file appears with the save.
        QVERIFY(!plat::pathExists(iconCacheFilePath()));
        rg_SaveIconCacheAndCloseInputBox();
        const QByteArray written = testsupport::readRaw(iconCacheFilePath());
        const QList<Record> list = records(written, {false, false, false});
        QCOMPARE(list.size(), 3);
        // The key starts with a hash of the SVG source and not with the resource number, so an
        // icon whose source changes no longer matches its old record.
        QCOMPARE(list[0].key, QList<qint32>({contentHash31(svgResourceBytes(508)), 24, 24, 0}));
        QCOMPARE(list[0].data, file);
        QCOMPARE(list[2].key[1], 16);
        const plat::FileInfo first = plat::statPath(iconCacheFilePath());
        // The program's files are the owner's alone, as the folder it made for them.
        QCOMPARE(first.mode & 07777, 0600u);
        QCOMPARE(plat::statPath(home.programFolder()).mode & 07777, 0700u);

        newRun();
        const int again = plat::ui::svgRenderCount();
        // Asked in another order than written (508, 516, 529), so the lookup has to go by key and
        // not by position.
        QCOMPARE(rg_RenderSvgResourceIcon(516, 24, 24, false), folder);
        QCOMPARE(rg_RenderSvgResourceIcon(529, 16, 16, false), glyph);
        QCOMPARE(rg_RenderSvgResourceIcon(508, 24, 24, false), file);
        QCOMPARE(plat::ui::svgRenderCount(), again);
        rg_SaveIconCacheAndCloseInputBox();
        // A save that replaced the file would give it a new inode.
        QCOMPARE(plat::statPath(iconCacheFilePath()).inode, first.inode);  // not rewritten
    }

    void aRunWithoutIconsWritesNothing()
    {
        testsupport::TempHome home;
        rg_SaveIconCacheAndCloseInputBox();
        QVERIFY(!plat::pathExists(iconCacheFilePath()));
    }

    void aCutFileIsReadUpToItsLastWholeRecord()
    {
        testsupport::TempHome home;
        rg_RenderSvgResourceIcon(520, 32, 32, false);
        rg_RenderSvgResourceIcon(521, 28, 28, false);
        rg_SaveIconCacheAndCloseInputBox();
        QByteArray whole = testsupport::readRaw(iconCacheFilePath());
        // Takes the last 10 bytes from the second record's image data; its length field still
        // promises the full size, and the first record stays whole.
        QVERIFY(testsupport::writeRaw(iconCacheFilePath(), whole.left(whole.size() - 10)));

        newRun();
        const int before = plat::ui::svgRenderCount();
        rg_RenderSvgResourceIcon(520, 32, 32, false);
        QCOMPARE(plat::ui::svgRenderCount(), before);  // the whole first record serves
        rg_RenderSvgResourceIcon(521, 28, 28, false);
        QCOMPARE(plat::ui::svgRenderCount(), before + 1);  // the cut one is rendered again
        rg_SaveIconCacheAndCloseInputBox();
        // Two cleanly split records show that the cut remainder was dropped before the new record
        // was added; left in between, it would make records() return an empty list.
        QCOMPARE(records(testsupport::readRaw(iconCacheFilePath()), {false, false}).size(), 2);

        // Garbage after the records, and a file that is garbage from the start.
        whole = testsupport::readRaw(iconCacheFilePath());
        // Seven bytes are fewer than the shortest record header, 4 + 16 = 20, so they cannot form
        // a record.
        QVERIFY(testsupport::writeRaw(iconCacheFilePath(), whole + QByteArray(7, '\xFF')));
        newRun();
        const int next = plat::ui::svgRenderCount();
        rg_RenderSvgResourceIcon(521, 28, 28, false);
        QCOMPARE(plat::ui::svgRenderCount(), next);
        // The block in memory ends where the good records end, so the next record added would
        // follow them directly.
        QCOMPARE(rg_SvgIconCacheBlob, whole);
        // Read as a length, four of these bytes give 0x07070707, about 117.9 million, far beyond
        // the 50 bytes there are.
        QVERIFY(testsupport::writeRaw(iconCacheFilePath(), QByteArray(50, '\x07')));
        newRun();
        rg_RenderSvgResourceIcon(521, 28, 28, false);
        QCOMPARE(plat::ui::svgRenderCount(), next + 1);
    }

    void emptyImagesAndBackgroundsWalkBack()
    {
        // Records of empty images with and without a background field lie between others; a
        // new run must find every one of them again.
        testsupport::TempHome home;
        // The sources are variables because the function may write to its source argument, as
        // anEmptySourceReceivesTheBuiltInIcon shows.
        QByteArray broken("this is no svg");
        QByteArray bad2("neither is this");
        QByteArray square = kSquare;
        // A failed render is cached as well, as a record of length 0; without it the same broken
        // source would be rendered again at each request.
        QVERIFY(rg_RenderSvgIconCached(0, broken, 10, 10, 0, true, 0).isEmpty());
        rg_RenderSvgIconCached(0, square, 10, 10, 1, true, 0x00FFEEDD);
        QVERIFY(rg_RenderSvgIconCached(0, bad2, 10, 10, 1, true, 0x00112233).isEmpty());
        rg_RenderSvgIconCached(0, square, 12, 12, 2, true, 0);
        // The smallest background that is not 0: the fifth field depends on the value being
        // non-zero, not on how visible the colour is.
        rg_RenderSvgIconCached(0, square, 14, 14, 0, true, 0x00000001);
        // A background of 0 is stored as no field at all, hence false for the first and fourth
        // record.
        const QList<Record> list = records(rg_SvgIconCacheBlob, {false, true, true, false, true});
        QCOMPARE(list.size(), 5);
        QCOMPARE(list[0].length, 0u);
        QCOMPARE(list[1].key.size(), 5);
        QCOMPARE(list[1].key[4], 0x00FFEEDD);
        QVERIFY(list[1].data.startsWith("BM"));  // data 20 bytes after the key's start
        rg_SaveIconCacheAndCloseInputBox();

        newRun();
        const int before = plat::ui::svgRenderCount();
        // An empty result alone would not prove a hit, as a new render of this source is empty
        // too; the unchanged count at the end does.
        QVERIFY(rg_RenderSvgIconCached(0, broken, 10, 10, 0, true, 0).isEmpty());
        QVERIFY(rg_RenderSvgIconCached(0, bad2, 10, 10, 1, true, 0x00112233).isEmpty());
        QCOMPARE(plat::ui::imageFromBytes(rg_RenderSvgIconCached(0, square, 10, 10, 1, true, 0x00FFEEDD)).size(),
                 QSize(10, 10));
        QCOMPARE(plat::ui::imageFromBytes(rg_RenderSvgIconCached(0, square, 12, 12, 2, true, 0)).size(), QSize(12, 12));
        QCOMPARE(plat::ui::imageFromBytes(rg_RenderSvgIconCached(0, square, 14, 14, 0, true, 1)).size(), QSize(14, 14));
        QCOMPARE(plat::ui::svgRenderCount(), before);
    }

    void aRunOfEmptyImagesKeepsTheRecordsAfterIt_data()
    {
        QTest::addColumn<QList<qint32>>("backgrounds");  // one empty image per entry
        // The runs differ in header bytes without image data between them: 4 × 20 = 80, 3 × 24 =
        // 72 and, mixed, 3 × 20 + 2 × 24 = 108.
        QTest::newRow("four plain") << QList<qint32>({0, 0, 0, 0});
        QTest::newRow("three with background") << QList<qint32>({0x00112233, 0x00445566, 0x00778899});
        QTest::newRow("mixed") << QList<qint32>({0, 0x00112233, 0, 0x00445566, 0});
    }
    void aRunOfEmptyImagesKeepsTheRecordsAfterIt()
    {
        // A button whose text height is still 0 caches its four state images as empty records
        // in a row; the records after them must survive the next start.
        QFETCH(QList<qint32>, backgrounds);
        testsupport::TempHome home;
        QList<QByteArray> sources;
        for (qsizetype i = 0; i < backgrounds.size(); ++i) {
            // The appended digit gives each source its own hash. With equal sources, requests with
            // the same background would share one record and there would be no run.
            sources << kSquare + QByteArray::number(i);
            QVERIFY(rg_RenderSvgIconCached(0, sources[i], 0, 0, 1, true, backgrounds[i]).isEmpty());
        }
        QByteArray square = kSquare;
        const QByteArray after = rg_RenderSvgIconCached(0, square, 10, 10, 0, true, 0);
        QVERIFY(!after.isEmpty());
        rg_SaveIconCacheAndCloseInputBox();
        const QByteArray written = testsupport::readRaw(iconCacheFilePath());

        newRun();
        const int before = plat::ui::svgRenderCount();
        // The record behind the run is asked for first, before requests for the empty ones could
        // add anything to the block.
        QCOMPARE(rg_RenderSvgIconCached(0, square, 10, 10, 0, true, 0), after);
        for (qsizetype i = 0; i < backgrounds.size(); ++i)
            QVERIFY(rg_RenderSvgIconCached(0, sources[i], 0, 0, 1, true, backgrounds[i]).isEmpty());
        QCOMPARE(plat::ui::svgRenderCount(), before);
        // A record lost on reading would have been rendered and added again, so the equal block
        // shows that nothing was lost or doubled.
        QCOMPARE(rg_SvgIconCacheBlob, written);
    }

    void sizesAreScaledUnlessAskedNotTo()
    {
        testsupport::TempHome home;
        plat::ui::setScaleFactorForTesting(1.5);
        QCOMPARE(resourceIconImage(525, 24, 24).size(), QSize(36, 36));
        QCOMPARE(resourceIconImage(525, 24, 24, true).size(), QSize(24, 24));
        // Keys hold the size in pixels after scaling, 24 × 1.5 = 36, so the same icon at another
        // scale gets a record of its own.
        const QList<Record> list = records(rg_SvgIconCacheBlob, {false, false});
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].key.mid(1, 2), QList<qint32>({36, 36}));
        QCOMPARE(list[1].key.mid(1, 2), QList<qint32>({24, 24}));
    }

    void renderedPixelsFollowTheBackground()
    {
        testsupport::TempHome home;
        QByteArray square = kSquare;
        const QImage transparent = plat::ui::imageFromBytes(rg_RenderSvgIconCached(0, square, 20, 20, 0, true, 0));
        QCOMPARE(qAlpha(transparent.pixel(0, 0)), 0);
        QCOMPARE(QColor(transparent.pixel(10, 10)), QColor(255, 0, 0));
        // BMP has no transparency: no background means white; a colour is 0x00BBGGRR.
        const QImage white = plat::ui::imageFromBytes(rg_RenderSvgIconCached(0, square, 20, 20, 1, true, 0));
        QCOMPARE(QColor(white.pixel(0, 0)), QColor(255, 255, 255));
        // In 0x00BBGGRR the byte FF stands in the blue place; read as RGB the corner would come
        // out red.
        const QImage blue = plat::ui::imageFromBytes(rg_RenderSvgIconCached(0, square, 20, 20, 1, true, 0x00FF0000));
        QCOMPARE(QColor(blue.pixel(0, 0)), QColor(0, 0, 255));
    }

    void aPictureTooLargeToEncodeIsEmpty_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("png") << 0;
        QTest::newRow("bmp") << 1;
        QTest::newRow("tga") << 2;
    }
    void aPictureTooLargeToEncodeIsEmpty()
    {
        // The encoders count bytes in 32 bits; beyond that they would write past their buffers.
        QFETCH(int, format);
        // At four bytes a pixel this is 24000 × 24000 × 4 = 2,304,000,000 bytes, above the
        // 2,147,483,647 a signed 32-bit count can hold.
        QVERIFY(plat::ui::renderSvg(kSquare, 24000, 24000, 0, format).isEmpty());
        // A small wide picture still works in each format, so the empty result above comes from
        // the size and not from a failing encoder.
        QVERIFY(!plat::ui::renderSvg(kSquare, 2000, 20, 0, format).isEmpty());
    }

    void anEmptySourceReceivesTheBuiltInIcon()
    {
        testsupport::TempHome home;
        QByteArray source;
        // The source is passed by reference and filled from the resource number when it is empty.
        rg_RenderSvgIconCached(533, source, 24, 24, 0, false, 0);
        QCOMPARE(source, svgResourceBytes(533));
        QVERIFY(source.contains("<svg"));
        QVERIFY(svgResourceBytes(999).isEmpty());
    }

    void everyBuiltInIconTheProgramUsesRenders()
    {
        testsupport::TempHome home;
        const QList<int> used{500, 501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512, 513,
                              514, 515, 516, 517, 520, 521, 522, 525, 526, 527, 528, 529, 530, 531,
                              532, 533, 534, 535, 536, 537, 538, 539, 540, 541, 542, 543, 544, 547};
        for (int id : used) {
            // The last argument turns scaling off, so the 32 by 32 pixel loop fits the image at
            // any screen scale.
            const QImage icon = resourceIconImage(id, 32, 32, true);
            QVERIFY2(icon.size() == QSize(32, 32), qPrintable(QString::number(id)));
            int inked = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    inked += qAlpha(icon.pixel(x, y)) > 128;
            // The right size alone would also fit a blank image, so more than 20 of the 1024
            // pixels must be over half opaque.
            QVERIFY2(inked > 20, qPrintable(QString::number(id)));
        }
    }

    void writeBackClosesTheOpenInputBox()
    {
        testsupport::TempHome home;
        int closed = 0;
        setSharedInputBoxCloser([&] { ++closed; });
        // No icon was rendered, so there is nothing to write, and the box is closed all the same.
        rg_SaveIconCacheAndCloseInputBox();
        QCOMPARE(closed, 1);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestUiIconCache)
#include "tst_ui_icon_cache.moc"
