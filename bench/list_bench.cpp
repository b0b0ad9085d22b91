// The super list box under a result list's load: a million rows of six cells added to a shown
// list from the GUI thread, then a million from four worker threads at once, sorted by name and
// by size, and the page scrolled. Prints times, drawing counts and memory.
//
//   list_bench [rows]
#include "controls/super_list.h"
#include "platform/ui/scale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraChaoLieKuang1;

namespace {

// A million rows added and sorted stay within this resident peak.
constexpr long kPeakGoalMb = 300;

// Returns the number from the first line of the process status that starts with field, or 0 when
// no line does. The kernel gives these memory figures in kB, so callers scale the result
// themselves. The colon belongs in field, as in "VmRSS:", because std::stol starts right after the
// prefix; it skips the blanks and stops at the unit.
long rssKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return 0;
}

// Writes the decimal digits of v, zero-padded to width, at p; returns the end.
char16_t* digits(char16_t* p, quint64 v, int width)
{
    // A quint64 has at most 20 decimal digits, so 24 units hold any value as long as width is no
    // more than 24.
    char16_t tmp[24];
    int n = 0;
    // The digits come out lowest first, and the do loop gives a zero its one digit. With v = 42
    // and width = 3, tmp holds 2, 4, 0 and is copied backwards as 042. A number longer than width
    // is written whole.
    do {
        tmp[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    while (n < width)
        tmp[n++] = u'0';
    while (n)
        *p++ = tmp[--n];
    return p;
}

// Copies s without its terminator and returns the new end, so that calls can be chained to build
// one cell from pieces.
char16_t* text(char16_t* p, const char16_t* s)
{
    while (*s)
        *p++ = *s++;
    return p;
}

// Six cells of one result row, formatted into a reused buffer: name, size, time, length,
// folder, a last short cell.
struct RowCells {
    char16_t buffer[256];
    // These views point into buffer, so they hold only until the next make(), and a copied
    // RowCells would still refer to the buffer of its source.
    QStringView cells[6];
    qint64 size = 0;
    qint64 units = 0;

    // Lays the six cells end to end in buffer without separators. The content depends on i alone,
    // so runs are repeatable. For i = 0, h is 0 and the cells are 报告_0000000.txt, 0 KB, 2024-01-10
    // 10:00:00, 0, /home/用户/数据/目录000 and ok. The longest row takes about 70 units, well within the
    // 256; nothing checks the bound, so longer pieces need a new count.
    void make(quint64 i)
    {
        const quint64 h = (i * 0x9E3779B97F4A7C15ull) >> 20;  // scattered, so the sorts have work
        char16_t* p = buffer;
        char16_t* start = p;
        p = text(p, (h & 1) ? u"IMG_2024" : u"报告_");
        p = digits(p, h % 10000000, 7);
        p = text(p, (h & 2) ? u".jpg" : u".txt");
        cells[0] = QStringView(start, p);
        size = qint64(h % 100000000);
        start = p;
        p = digits(p, quint64(size / 1024), 1);
        p = text(p, u" KB");
        cells[1] = QStringView(start, p);
        start = p;
        p = text(p, u"2024-0");
        p = digits(p, 1 + h % 9, 1);
        p = text(p, u"-1");
        p = digits(p, h % 9, 1);
        p = text(p, u" 10:");
        p = digits(p, h % 60, 2);
        p = text(p, u":00");
        cells[2] = QStringView(start, p);
        start = p;
        p = digits(p, h % 5000, 1);
        cells[3] = QStringView(start, p);
        start = p;
        p = text(p, u"/home/用户/数据/目录");
        p = digits(p, h % 1000, 3);
        cells[4] = QStringView(start, p);
        start = p;
        p = text(p, u"ok");
        cells[5] = QStringView(start, p);
        // Counts the UTF-16 units of all six cells together, which main turns into text bytes per
        // row.
        units = p - buffer;
    }
};

// Adds rows numbered from up to from + count - 1 and returns their total text length in UTF-16
// units. The row buffer is local, so several threads can run this at once without sharing it.
qint64 addRows(rg_VelmoraChaoLieKuang1& list, quint64 from, quint64 count)
{
    RowCells r;
    qint64 units = 0;
    for (quint64 i = from; i < from + count; ++i) {
        r.make(i);
        units += r.units;
        list.rg_AddRow(r.cells[0], -1, r.size, r.cells[1], r.cells[2], r.cells[3], r.cells[4], r.cells[5]);
    }
    return units;
}

// Counts the paint events of whatever object it is installed on; returning false lets each event
// go on to its target. The count runs from installation, so main compares readings taken before
// and after a step.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void drainEvents()
{
    // Handling events can post new ones, hence several passes.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    plat::ui::disableQtScaling();
    QApplication app(argc, argv);
    const quint64 rows = argc > 1 ? std::stoull(argv[1]) : 1000000;

    QWidget window;
    window.resize(1000, 700);
    rg_VelmoraChaoLieKuang1 list;
    list.create(&window, 0, 0, 1000, 700);
    for (const char* title : {"名称", "大小", "修改时间", "长度", "文件夹", "备注"})
        list.rg_InsertColumn(-1, QString::fromUtf8(title), 160);
    PaintCounter paints;
    list.bodySurface()->installEventFilter(&paints);
    window.show();
    drainEvents();

    std::printf("list_bench: %llu rows of six cells per pass, shown list %dx%d (offscreen)\n",
                static_cast<unsigned long long>(rows), list.width(), list.height());

    // GUI thread.
    const long rssBefore = rssKb("VmRSS:");
    // Read after the window is shown and its events are drained, so the first drawings don't count
    // towards the adding.
    auto counters0 = list.drawCounters();
    const int paints0 = paints.paints;
    QElapsedTimer t;
    t.start();
    const qint64 units = addRows(list, 0, rows);
    // Taken before the events are drained: the time covers the add calls, not painting left to the
    // event loop.
    const qint64 addGui = t.elapsed();
    drainEvents();
    const long rssAfter = rssKb("VmRSS:");
    auto counters1 = list.drawCounters();
    // Growth in kB becomes bytes per row: 200000 kB over 1000000 rows gives 204.8. The text share
    // below counts two bytes per UTF-16 unit.
    const double perRow = double(rssAfter - rssBefore) * 1024.0 / double(rows);
    const double textPerRow = double(units) * 2.0 / double(rows);
    qint64 recordBytes = 0;
    for (qint32 r = 0; r < 1000; ++r)
        recordBytes += list.rowAt(r).allocatedBytes();
    std::printf("add from the GUI thread:      %6lld ms   (%.0f ns a row)\n", static_cast<long long>(addGui),
                double(addGui) * 1e6 / double(rows));
    std::printf("  drawings %lld (full %lld), scroll bar placements %lld, body paints %d\n",
                static_cast<long long>(counters1.rowDrawings - counters0.rowDrawings),
                static_cast<long long>(counters1.fullDrawings - counters0.fullDrawings),
                static_cast<long long>(counters1.placements - counters0.placements), paints.paints - paints0);
    std::printf("  memory: %.0f bytes a row in all, of which %.0f cell text (UTF-16): %.0f bytes a row beyond "
                "the text (record %.0f bytes)\n",
                perRow, textPerRow, perRow - textPerRow, double(recordBytes) / 1000.0);

    // Sorting.
    t.restart();
    list.rg_Sort(0, 0);
    const qint64 sortName = t.elapsed();
    drainEvents();
    t.restart();
    list.rg_Sort(4, 1);
    const qint64 sortSize = t.elapsed();
    drainEvents();
    std::printf("sort %llu rows by name:       %6lld ms\n", static_cast<unsigned long long>(rows),
                static_cast<long long>(sortName));
    std::printf("sort %llu rows by size:       %6lld ms\n", static_cast<unsigned long long>(rows),
                static_cast<long long>(sortSize));
    // The high-water mark covers the process since its start, so it is read here, before the
    // worker pass can raise it.
    const long peakAddSort = rssKb("VmHWM:") / 1024;
    std::printf("peak after adding and sorting: %ld MB (goal <= %d MB: %s)\n", peakAddSort, kPeakGoalMb,
                peakAddSort <= kPeakGoalMb ? "met" : "MISSED");

    // Scrolling: every wheel notch redraws the page at once.
    counters0 = list.drawCounters();
    t.restart();
    constexpr int scrolls = 300;
    for (int i = 0; i < scrolls; ++i) {
        list.rg_OnWheel(-3);
        // Processing events inside the timed loop makes each notch pay for its own painting
        // instead of merging it with later ones.
        QCoreApplication::processEvents();
    }
    const qint64 scroll = t.elapsed();
    counters1 = list.drawCounters();
    std::printf("scroll the page %d times:    %6lld ms   (%.2f ms a page, %lld full drawings)\n", scrolls,
                static_cast<long long>(scroll), double(scroll) / scrolls,
                static_cast<long long>(counters1.fullDrawings - counters0.fullDrawings));

    // Four workers at once, on an emptied list.
    list.rg_ClearRows();
    drainEvents();
    // New baselines after the clearing has been drawn, so its drawings stay out of the worker
    // figures.
    counters0 = list.drawCounters();
    const int paints1 = paints.paints;
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    t.restart();
    constexpr int threads = 4;
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([&, w] {
            // The first rows % threads workers take one extra row. With 10 rows the shares are 3,
            // 3, 2, 2 and the starts 10, 13, 16, 19: the ranges never overlap, and a skipped
            // number does no harm as it only feeds make().
            const quint64 share = rows / threads + (quint64(w) < rows % threads ? 1 : 0);
            addRows(list, rows + quint64(w) * (rows / threads + 1), share);
            ++done;
        });
    // The GUI thread keeps handling events while the workers add, for up to 5 ms a turn, and joins
    // only once all have counted themselves done.
    while (done < threads)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (auto& th : workers)
        th.join();
    const qint64 addWorkers = t.elapsed();
    drainEvents();
    counters1 = list.drawCounters();
    // The divisor is at least 1, so a GUI pass that rounds to 0 ms doesn't divide by zero.
    std::printf("add from %d worker threads:    %6lld ms   (%.2fx the GUI thread's time), rows %d\n", threads,
                static_cast<long long>(addWorkers), double(addWorkers) / double(std::max<qint64>(1, addGui)),
                list.rowCount());
    std::printf("  drawings %lld (full %lld), scroll bar placements %lld, body paints %d\n",
                static_cast<long long>(counters1.rowDrawings - counters0.rowDrawings),
                static_cast<long long>(counters1.fullDrawings - counters0.fullDrawings),
                static_cast<long long>(counters1.placements - counters0.placements), paints.paints - paints1);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kB. This peak spans the whole run, worker pass included.
    const long peak = usage.ru_maxrss / 1024;
    std::printf("peak memory: %ld MB (resident high-water mark, goal <= %d MB)\n", peak, kPeakGoalMb);
    std::printf("goals: add < 1500 ms: %s; workers <= 2x: %s; sort by name < 1500 ms: %s; < 300 bytes a row "
                "beyond the text: %s; peak <= %d MB: %s\n",
                addGui < 1500 ? "met" : "MISSED", addWorkers <= 2 * std::max<qint64>(addGui, 1) ? "met" : "MISSED",
                sortName < 1500 ? "met" : "MISSED", perRow - textPerRow < 300 ? "met" : "MISSED", kPeakGoalMb,
                peak <= kPeakGoalMb ? "met" : "MISSED");
    // Missed goals show only in the printed text; the exit status doesn't reflect them.
    return 0;
}
