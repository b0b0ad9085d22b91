// The editor with a GBK text of 20 MB and the same text in UTF-8, and with files of 100 MiB in each:
// opening it until the status bar shows it, beside decoding the same file alone with iconv (runs
// alternated, median and spread), the GBK open against the UTF-8 open of the same text, and saving
// it after one character was typed at its end. Every open meets fresh memory, as the first open of
// a started program does. Then a key typed in a document of 1 KB and in one of
// 25 MB, UTF-8 and GBK, in the middle and at the end: the processor time (all threads) and the
// wall time from the key's press until the status bar shows its counts, median of the keys after
// the first (the first also moves the text's gap to the caret). The keys start once the open's
// idle work (wrapping the rest of a wrapped text, in slices of about 10 ms) is done; its time is
// printed beside. Offscreen.
//
//   editor_bench [--runs K] [--only UTF-8|GBK] [--size 20MB|100MiB] [--keys K] [--keys-only | --opens-only]
#include "bench_support.h"
#include "editor/editor_window.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <ctime>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace rg_Quorin_app;

using benchsupport::resetPeak;
using benchsupport::statusKiB;

namespace {

struct Figures {
    double open = 0;
    double save = 0;
    double peakMiB = 0;
};

Figures runOnce(const QString& path, qint64 size)
{
    using namespace benchsupport;
    Figures f;
    const long before = statusKiB("VmRSS:");
    resetPeak();
    {
        rg_DuoBiaoQianJiShiBenZhuChuangKouLei editor;
        editor.rg_CreateWindow(nullptr, 1000, 600);
        editor.show();
        QCoreApplication::processEvents();
        auto start = Clock::now();
        editor.rg_OpenFiles({path});
        if (!editor.statusText(6).endsWith(path))
            std::fprintf(stderr, "the status bar does not show the file\n");
        f.open = msSince(start);
        auto* box = editor.rg_GetCurrentEditBox();
        box->SendScintilla(rg_DuoBiaoQianJiShiBenZhuChuangKouLei::Box::SCI_DOCUMENTEND);
        box->rg_InsertText(QStringLiteral("x"));
        start = Clock::now();
        const qint32 saved = editor.rg_SaveDocument(editor.rg_GetCurrentDocument(), 0, 0, QString());
        f.save = msSince(start);
        if (saved != 1 || plat::statPath(path).size != size + 1)
            std::fprintf(stderr, "the save did not write the file (%d)\n", saved);
        f.peakMiB = double(statusKiB("VmHWM:") - before) / 1024.0;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return f;
}

double spreadLow(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double spreadHigh(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

const QString& benchLine()
{
    static const QString line = QStringLiteral("多标签记事本打开大文件时的速度与内存，第") +
                                QStringLiteral("一二三四五六七八九十") + QStringLiteral("行 text 123\n");
    return line;
}

// Text lines repeated until the file, in the charset, has at least target bytes.
QByteArray makeText(const char* charset, qint64 target)
{
    const QByteArray lineBytes = plat::encodeCharset(benchLine(), charset, nullptr);
    QByteArray bytes;
    bytes.reserve(target + lineBytes.size());
    while (bytes.size() < target)
        bytes += lineBytes;
    return bytes;
}

// The same line, lines times, in the charset.
QByteArray makeLines(const char* charset, qint64 lines)
{
    return plat::encodeCharset(benchLine(), charset, nullptr).repeated(lines);
}

double cpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Runs the event loop until a pass of it costs under a millisecond of processor time three times
// running (what an open leaves for idle time, such as wrapping the rest of the text, is done),
// at most a minute; the wall time it took.
double settle()
{
    const auto start = benchsupport::Clock::now();
    int quiet = 0;
    while (quiet < 3 && benchsupport::msSince(start) < 60000) {
        const double c0 = cpuMs();
        QCoreApplication::processEvents();
        quiet = cpuMs() - c0 < 1.0 ? quiet + 1 : 0;
    }
    return benchsupport::msSince(start);
}

struct KeyFigures {
    double firstCpu = 0;
    double cpu = 0;       // median per key after the first
    double wall = 0;      // median per key after the first
    double settleMs = 0;  // the open's work left for idle time (wrapping the text), before the keys
    bool counted = true;  // the status bar's byte count followed every key
};

// Opens the file, puts the caret in the middle (at a line's start) or at the end and types keys
// characters "a" as the user does, each press and release followed by the events they post.
KeyFigures typeKeys(const QString& path, int keys, bool middle)
{
    using Box = rg_DuoBiaoQianJiShiBenZhuChuangKouLei::Box;
    KeyFigures f;
    rg_DuoBiaoQianJiShiBenZhuChuangKouLei editor;
    editor.rg_CreateWindow(nullptr, 1000, 600);
    editor.show();
    QCoreApplication::processEvents();
    editor.rg_OpenFiles({path});
    Box* box = editor.rg_GetCurrentEditBox();
    const long length = box->SendScintilla(Box::SCI_GETTEXTLENGTH);
    const long at = middle ? box->SendScintilla(Box::SCI_POSITIONFROMLINE,
                                                box->SendScintilla(Box::SCI_LINEFROMPOSITION, length / 2))
                           : length;
    box->SendScintilla(Box::SCI_GOTOPOS, (unsigned long)at);
    box->setFocus();
    f.settleMs = settle();
    std::vector<double> cpu, wall;
    for (int k = 0; k <= keys; ++k) {
        const double c0 = cpuMs();
        const auto w0 = benchsupport::Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
        QCoreApplication::processEvents();
        const double c = cpuMs() - c0;
        const double w = benchsupport::msSince(w0);
        if (k == 0) {
            f.firstCpu = c;
        } else {
            cpu.push_back(c);
            wall.push_back(w);
        }
    }
    // The byte count the status bar shows follows the keys ("a" is one byte in UTF-8 and in GBK).
    f.counted = editor.rg_GetCurrentDocument()->rg_ByteCount == plat::statPath(path).size + keys + 1;
    f.cpu = benchsupport::median(cpu);
    f.wall = benchsupport::median(wall);
    return f;
}

void benchKeys(const QString& folder, int keys)
{
    struct Size {
        const char* name;
        qint64 bytes;
    };
    for (const char* charset : {"UTF-8", "GBK"}) {
        for (const Size& size : {Size{"1 KB", 1024}, Size{"25 MB", qint64(25) * 1000 * 1000}}) {
            const QString path =
                folder + QStringLiteral("/key-%1-%2.txt").arg(QString::fromLatin1(charset)).arg(size.bytes);
            if (plat::statPath(path).size < size.bytes)
                plat::writeFileSafely(plat::OwnPath(path), makeText(charset, size.bytes));
            for (bool middle : {true, false}) {
                const KeyFigures f = typeKeys(path, keys, middle);
                std::printf("a key in %s %s, %s: %.2f ms processor time (first key %.1f ms), %.2f ms wall "
                            "(after %.0f ms of the open's idle work)%s\n",
                            size.name, charset, middle ? "middle" : "end", f.cpu, f.firstCpu, f.wall, f.settleMs,
                            f.counted ? "" : "; THE STATUS BAR'S BYTE COUNT IS WRONG");
                std::fflush(stdout);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every open meets fresh memory, as the first open of a started program does: large blocks go
    // back to the system when freed instead of serving the next run (the allocator would otherwise
    // raise its threshold after the first run, and later runs would skip the page faults).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    QApplication app(argc, argv);
    plat::setSystemCodePageForTesting(936);
    plat::setMessageBoxHandler([](const plat::MessageBoxRequest& r) {
        std::fprintf(stderr, "asked: %s\n", qPrintable(r.text));
        return int(plat::IdYes);
    });
    int runs = 5;
    int keys = 50;
    bool keysOnly = false;
    bool openOnly = false;
    std::string only;
    std::string onlySize;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--keys-only")
            keysOnly = true;
        else if (std::string(argv[i]) == "--opens-only")
            openOnly = true;
        else if (i + 1 >= argc)
            break;
        else if (std::string(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::string(argv[i]) == "--only")
            only = argv[i + 1];
        else if (std::string(argv[i]) == "--size")
            onlySize = argv[i + 1];
        else if (std::string(argv[i]) == "--keys")
            keys = std::max(1, std::atoi(argv[i + 1]));
    }
    const QString folder = QStringLiteral("/tmp/pellidor-editor-bench-%1").arg(::getuid());
    plat::makeFolderChain(plat::UserPath(folder));
    if (keysOnly) {
        benchKeys(folder, keys);
        return 0;
    }
    struct File {
        const char* name = nullptr;
        QString path;
        const char* charset = nullptr;
        double goal = 0;
        std::vector<double> opens, saves, peaks, decodes;
        QByteArray original;
    };
    // A GBK text of 20 MB beside the same text in UTF-8 (a third more bytes: a Chinese character
    // takes two bytes there, three here), the GBK open against the UTF-8 one; and files of 100 MiB
    // in each charset. The opens of the two charsets alternate, so both meet the same load of the
    // machine.
    struct Size {
        const char* name;
        const char* key;  // for --size and the files' names
        qint64 bytes;     // of the GBK file
        bool sameText;    // the UTF-8 file holds the GBK file's text, else as many bytes
    };
    for (const Size& size :
         {Size{"20 MB", "20MB", qint64(20) * 1000 * 1000, true}, Size{"100 MiB", "100MiB", qint64(100) << 20, false}}) {
        if (!onlySize.empty() && onlySize != size.key)
            continue;
        const auto makeFile = [&](const char* name, const char* stem, const char* charset, double goal) {
            File f;
            f.name = name;
            f.path = folder + QStringLiteral("/%1-%2.txt").arg(QLatin1String(stem), QLatin1String(size.key));
            f.charset = charset;
            f.goal = goal;
            return f;
        };
        File files[] = {makeFile("UTF-8", "utf8", "UTF-8", 1.5), makeFile("GBK", "gbk", "GBK", 1.75)};
        const QByteArray gbk = makeText("GBK", size.bytes);
        const QByteArray contents[] = {
            size.sameText ? makeLines("UTF-8", gbk.count('\n')) : makeText("UTF-8", size.bytes), gbk};
        for (int i = 0; i < 2; ++i) {
            File& file = files[i];
            // Each save adds one character: every run starts from the same content.
            file.original = contents[i];
            if (plat::statPath(file.path).size != file.original.size())
                plat::writeFileSafely(plat::OwnPath(file.path), file.original);
        }
        for (int run = 0; run < runs; ++run) {
            for (File& file : files) {
                if (!only.empty() && only != file.name)
                    continue;
                plat::writeFileSafely(plat::OwnPath(file.path), file.original);
                // The open alone against the decode alone: iconv from the charset into UTF-8, written
                // nowhere.
                const std::string decode =
                    std::string("iconv -f ") + file.charset + " -t UTF-8 \"$1\" > /dev/null; echo 0";
                long ignored = 0;
                file.decodes.push_back(
                    benchsupport::timeCountingCommand(decode.c_str(), file.path.toStdString(), ignored));
                const Figures f = runOnce(file.path, file.original.size());
                file.opens.push_back(f.open);
                file.saves.push_back(f.save);
                file.peaks.push_back(f.peakMiB);
            }
        }
        for (File& file : files) {
            plat::writeFileSafely(plat::OwnPath(file.path), file.original);
            if (file.opens.empty())
                continue;
            const double open = benchsupport::median(file.opens);
            const double tool = benchsupport::median(file.decodes);
            std::printf(
                "%s, %s class (%.0f MiB), %d runs: open %.0f ms (%.0f-%.0f); iconv -f %s -t UTF-8 %.0f ms (%.0f-%.0f); "
                "ratio %.2f (goal %.2f); save %.0f ms (%.0f-%.0f); memory added %.0f MiB = %.1f x the file\n",
                file.name, size.name, double(file.original.size()) / 1048576.0, runs, open, spreadLow(file.opens),
                spreadHigh(file.opens), file.charset, tool, spreadLow(file.decodes), spreadHigh(file.decodes),
                open / tool, file.goal, benchsupport::median(file.saves), spreadLow(file.saves), spreadHigh(file.saves),
                benchsupport::median(file.peaks),
                benchsupport::median(file.peaks) * 1048576.0 / double(file.original.size()));
        }
        if (size.sameText && !files[0].opens.empty() && !files[1].opens.empty()) {
            // Per run, the GBK open against the UTF-8 open beside it; and the medians' ratio.
            std::vector<double> ratios;
            for (size_t i = 0; i < files[0].opens.size(); ++i)
                ratios.push_back(files[1].opens[i] / files[0].opens[i]);
            std::printf("%s GBK text against the same text in UTF-8: open %.2f x (runs %.2f-%.2f; goal 1.50)\n",
                        size.name, benchsupport::median(files[1].opens) / benchsupport::median(files[0].opens),
                        spreadLow(ratios), spreadHigh(ratios));
        }
        std::fflush(stdout);
    }
    if (openOnly)
        return 0;
    benchKeys(folder, keys);
    return 0;
}
