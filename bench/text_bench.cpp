// Reading and decoding text files, and digesting a large file, against the bare tools.
// Usage: text_bench [data folder]. The data files (two 100 MiB texts, one 1 GiB file) are made
// once in the folder (default: $TMPDIR/pellidor-text-bench) and reused by later runs.
#include "engine/digests.h"
#include "engine/encodings.h"
#include "platform/codepage.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringDecoder>

#include <cstdio>
#include <functional>

using namespace rg_Velmora_MingLingJi;

namespace {

// The exact size is also makeFile's reuse test, so changing a constant makes that file anew at the
// next run.
constexpr qint64 kTextSize = qint64(100) * 1024 * 1024;
constexpr qint64 kBigSize = qint64(1024) * 1024 * 1024;

// A fixed seed repeats the same sequence in each run. It must not be zero, since shifting and
// XORing zero gives zero for good.
quint64 g_seed = 0x9E3779B97F4A7C15ULL;
// The texts and the random file draw on this one sequence, so the order of the calls decides their
// content.
quint64 nextRandom()
{
    g_seed ^= g_seed << 13;
    g_seed ^= g_seed >> 7;
    g_seed ^= g_seed << 17;
    return g_seed;
}

// About a million characters of Chinese prose-like text with some ASCII, in CR LF lines.
QString sampleText()
{
    static const QString hanzi = QStringLiteral(
        "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而"
        "方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好"
        "应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向"
        "道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件"
        "长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给"
        "色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白"
        "教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石"
        "记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般"
        "史感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状"
        "育厂京识适属圆包火住调满县局照参红细引听该铁价严");
    static const char* words[] = {"Pellidor", "filter", "2024", "GBK", "UTF-8", "data", "file", "x86_64"};
    QString text;
    text.reserve(1100000);
    int column = 0;
    while (text.size() < 1000000) {
        // One draw serves the whole step: its remainders pick the kind of piece, the bits from 8
        // up the word or punctuation mark, from 16 the character, from 40 the line length.
        const quint64 r = nextRandom();
        if (r % 23 == 0) {
            text += QLatin1String(words[(r >> 8) % 8]);
            text += u' ';
        } else if (r % 17 == 0) {
            text += (r & 256) ? u'，' : u'。';
        } else {
            text += hanzi[qsizetype((r >> 16) % quint64(hanzi.size()))];
        }
        // A column is one piece, so a whole word counts once. The limit is drawn anew at each
        // step: at column 45 a remainder of 5 or less ends the line, and at 69 it ends in any
        // case.
        if (++column >= 40 + int((r >> 40) % 30)) {
            text += QStringLiteral("\r\n");
            column = 0;
        }
    }
    return text;
}

bool makeFile(const QString& path, qint64 size, const std::function<QByteArray()>& piece)
{
    if (plat::statPath(path).size == size)
        return true;
    std::printf("making %s ...\n", qPrintable(path));
    std::fflush(stdout);
    QByteArray data;
    data.reserve(size);
    while (data.size() < size)
        data += piece();
    data.truncate(size);
    // Keep whole characters: cut back to the last line break.
    const qsizetype lastBreak = data.lastIndexOf('\n');
    // In GBK and UTF-8 a line feed byte is never part of a longer character, so a cut right after
    // it splits none.
    if (lastBreak > size / 2 && data.contains('\r'))
        data.truncate(lastBreak + 1);
    // The size must come out exact, or the test at the top would make the file again on every run.
    while (data.size() < size)  // pad with ASCII to the exact size
        data += ' ';
    return plat::writeFileSafely(plat::OwnPath(path), data);
}

// Takes the fastest run, in milliseconds, because other load on the machine can only slow a run
// down.
double bestOf(int runs, const std::function<void()>& work)
{
    double best = 1e99;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

bool benchText(const QString& path, const char* charset, const char* expectedName)
{
    QByteArray bytes;
    // Read before the clock starts, so the bare figure is decoding alone, while rg_ReadText is
    // timed together with its file access.
    if (plat::readWholeFile(path, bytes) != plat::ReadStatus::Ok)
        return false;
    QString bare, ours;
    const double bareMs = bestOf(5, [&] {
        // A decoder keeps state between calls, so each run gets a new one. decode() returns a lazy
        // object; the work happens in the assignment to bare.
        QStringDecoder decoder(charset);
        bare = decoder.decode(bytes);
    });
    QString encoding;
    bool mark = false;
    TextStatus status;
    const double oursMs = bestOf(5, [&] {
        encoding.clear();
        ours = rg_ReadText(path, encoding, mark, {}, &status);
    });
    const bool same = status.ok() && ours == bare && encoding == QLatin1String(expectedName);
    std::printf("%-6s 100 MiB  QStringDecoder in memory %8.1f ms   rg_ReadText from file %8.1f ms   ratio %.2fx "
                "(goal <= 1.30)%s\n",
                charset, bareMs, oursMs, oursMs / bareMs, same ? "" : "  MISMATCH");
    return same;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    plat::setSystemCodePageForTesting(936);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + "/pellidor-text-bench";
    if (!plat::makeFolderChain(plat::UserPath(folder))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    const QString gbkPath = folder + "/gbk-100mb.txt";
    const QString utf8Path = folder + "/utf8-100mb.txt";
    const QString bigPath = folder + "/random-1gb.bin";
    const QString text = sampleText();
    bool ok = true;
    ok = makeFile(gbkPath, kTextSize, [&] { return plat::encodeCharset(text, "GBK", &ok); }) && ok;
    ok = makeFile(utf8Path, kTextSize, [&] { return text.toUtf8(); }) && ok;
    ok = makeFile(bigPath, kBigSize,
                  [] {
                      // 1 << 20 divides by 8, so the last copy ends exactly at the chunk's end and
                      // no byte stays uninitialized.
                      QByteArray chunk(1 << 20, Qt::Uninitialized);
                      for (qsizetype i = 0; i < chunk.size(); i += 8) {
                          const quint64 r = nextRandom();
                          std::memcpy(chunk.data() + i, &r, 8);
                      }
                      return chunk;
                  }) &&
         ok;
    if (!ok) {
        std::fprintf(stderr, "cannot make the data files in %s\n", qPrintable(folder));
        return 1;
    }

    // The call stands left of && so that the second text is measured even if the first one failed.
    ok = benchText(gbkPath, "GBK", "GBK") && ok;
    ok = benchText(utf8Path, "UTF-8", "UTF-8") && ok;

    // md5sum and the streaming digest over the same file, both from a warm page cache.
    QString md5sumHex;
    const double toolMs = bestOf(3, [&] {
        QProcess p;
        p.start("md5sum", {bigPath});
        // -1 lifts the default limit of 30 seconds. The measured time includes starting the
        // process.
        p.waitForFinished(-1);
        md5sumHex = QString::fromLatin1(p.readAllStandardOutput().left(32)).toUpper();
    });
    QString ourHex;
    const double oursMs = bestOf(3, [&] { md5HexOfFile(bigPath, ourHex); });
    // Without the test for empty, two failed digests would compare as equal.
    const bool same = !ourHex.isEmpty() && ourHex == md5sumHex;
    // Bytes / 1e3 / ms gives MB/s: 1073741824 bytes in 2000 ms are about 537 MB/s.
    std::printf(
        "MD5    1 GiB    md5sum %8.1f ms (%.0f MB/s)   md5HexOfFile %8.1f ms (%.0f MB/s)   speed %.2fx of md5sum "
        "(goal >= 0.80)%s\n",
        toolMs, kBigSize / 1e3 / toolMs, oursMs, kBigSize / 1e3 / oursMs, toolMs / oursMs, same ? "" : "  MISMATCH");
    // A missed goal is only visible in the printout; the exit code reports mismatches.
    return ok && same ? 0 : 1;
}
