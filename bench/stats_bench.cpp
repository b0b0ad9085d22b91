// The statistics window on a generated tree of N files (default 200 000, empty files, ASCII and
// Chinese names) in about 10 000 folders up to 6 levels deep, no hidden folders and no links. The
// real window is driven offscreen ("所有子文件夹", "*.*", no thresholds, so every folder is a row):
// the time from the press to "开始统计" coming back (wall and CPU), the rows, and the longest gap
// between two turns of the event loop during the run (timed at the pump of the run's loops), beside
// the counts walk alone and `find ROOT | wc -l` (warm, medians of the runs). The tree is made once,
// in a temporary folder reused by later runs.
//
//   stats_bench [N] [--runs K]
#include "bench/bench_support.h"
#include "platform/clock.h"
#include "platform/ui/scale.h"
#include "tools/stats_window.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using benchsupport::Clock;
using benchsupport::median;
using benchsupport::msSince;

namespace {

// Sub-folders per folder on each level: 10, 50, 200, 800, 3 200 and 6 400 folders, 10 660 in all.
constexpr int kBranching[] = {10, 5, 4, 4, 4, 2};
constexpr int kLevels = int(sizeof kBranching / sizeof kBranching[0]);

std::string fileName(long i)
{
    char buf[64];
    switch (i % 3) {
    case 0:
        std::snprintf(buf, sizeof buf, "report_%06ld.txt", i);
        break;
    case 1:
        std::snprintf(buf, sizeof buf, "报告_%06ld.docx", i);
        break;
    default:
        std::snprintf(buf, sizeof buf, "数据文件%06ld.csv", i);
        break;
    }
    return buf;
}

// User plus system CPU time of this process (RUSAGE_SELF) or of its waited-for children, in ms.
double cpuMs(int who)
{
    rusage u{};
    ::getrusage(who, &u);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

bool makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

// Every folder of the tree below the root, parents before children, in a fixed order.
void listFolders(std::string folder, int level, std::vector<std::string>& out)
{
    if (level >= kLevels)
        return;
    for (int i = 0; i < kBranching[level]; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, (i + level) % 2 ? "/目录_%d_%02d" : "/dir_%d_%02d", level + 1, i);
        out.push_back(folder + name);
        listFolders(out.back(), level + 1, out);
    }
}

// Makes the tree unless a finished one is already there; the files are spread evenly over the
// root and its folders. Returns the number of folders, the root included.
long ensureTree(const std::string& root, long n)
{
    std::vector<std::string> folders{root};
    listFolders(root, 0, folders);
    const std::string marker = root + ".complete";
    struct stat st;
    if (::stat(marker.c_str(), &st) == 0)
        return long(folders.size());
    std::printf("making %ld files in %zu folders under %s ...\n", n, folders.size(), root.c_str());
    std::fflush(stdout);
    const auto start = Clock::now();
    long next = 0;
    const long count = long(folders.size());
    for (long f = 0; f < count; ++f) {
        if (!makeFolder(folders[size_t(f)]))
            return -1;
        for (const long end = n * (f + 1) / count; next < end; ++next) {
            const std::string file = folders[size_t(f)] + "/" + fileName(next);
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                return -1;
            ::close(fd);
        }
    }
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    ::close(fd);
    std::printf("made in %.0f ms\n", msSince(start));
    return count;
}

struct RunFigures {
    double ms = 0;
    double cpuMs = 0;
    double longestGapMs = 0;
    qint32 rows = 0;
    bool idleAgain = false;
    long turns = 0;
};

// Turns of the event loop: the pump of the run's loops, timed, then the real pump's work.
Clock::time_point g_lastTurn;
double g_longestGapMs = 0;
long g_turns = 0;

void timedPump()
{
    const auto now = Clock::now();
    g_longestGapMs = std::max(g_longestGapMs, std::chrono::duration<double, std::milli>(now - g_lastTurn).count());
    g_lastTurn = now;
    ++g_turns;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// One press of "开始统计", timed until it returns, with the longest stretch between two turns of
// the event loop (the press and the return count as turns).
RunFigures runOnce(rg_Quorin_app::rg_WenJianTongJiChuangKouLei& w)
{
    RunFigures figures;
    plat::setPumpForTesting(timedPump);
    g_longestGapMs = 0;
    g_turns = 0;
    const double cpuStart = cpuMs(RUSAGE_SELF);
    const auto start = Clock::now();
    g_lastTurn = start;
    w.rg_StartCountButton.rg_Clicked.fire(&w.rg_StartCountButton, 0);
    figures.ms = msSince(start);
    figures.cpuMs = cpuMs(RUSAGE_SELF) - cpuStart;
    figures.longestGapMs =
        std::max(g_longestGapMs, std::chrono::duration<double, std::milli>(Clock::now() - g_lastTurn).count());
    figures.turns = g_turns;
    plat::setPumpForTesting(nullptr);
    figures.rows = w.rg_FolderCountList.rowCount();
    figures.idleAgain = w.rg_StartCountButton.rg_GetCaption() == QStringLiteral("开始统计");
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    long n = 200000;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            n = std::max(1L, std::atol(argv[i]));
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/pellidor-stats-bench-" + std::to_string(n);
    const long folders = ensureTree(root, n);
    if (folders < 0) {
        std::fprintf(stderr, "cannot make the tree under %s: %s\n", root.c_str(), std::strerror(errno));
        return 1;
    }

    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The window's settings go to a scratch program folder.
    QTemporaryDir home;
    ::setenv("PELLIDOR_HOME", home.path().toUtf8().constData(), 1);
    plat::ui::disableQtScaling();
    QApplication app(argc, argv);

    rg_Quorin_app::rg_WenJianTongJiChuangKouLei w;
    w.openWindow(nullptr);
    w.rg_CountFolderCombo.rg_SetText(QString::fromStdString(root));
    w.rg_CountDepthCombo.rg_SetCurrentIndex(1);
    w.rg_CountFilterCombo.rg_SetText(QStringLiteral("*.*"));
    w.rg_MinFilesCombo.rg_SetCurrentIndex(0);
    w.rg_MinFoldersCombo.rg_SetCurrentIndex(0);
    app.processEvents();

    runOnce(w);  // warms the caches
    std::vector<double> times, cpuTimes, gaps;
    RunFigures last;
    for (int i = 0; i < runs; ++i) {
        last = runOnce(w);
        times.push_back(last.ms);
        cpuTimes.push_back(last.cpuMs);
        gaps.push_back(last.longestGapMs);
    }
    // The counts walk alone, without the window, for comparison.
    std::vector<double> walkTimes;
    for (int i = 0; i < runs; ++i) {
        rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei walk;
        long folders = 0;
        walk.rg_FolderCounted.bind([&folders](rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei&, qint32, qint32,
                                              const QString&) { ++folders; });
        const auto start = Clock::now();
        walk.rg_Walk(QString::fromStdString(root), QStringLiteral("*.*"), 1, QString(), 0, 1);
        walkTimes.push_back(msSince(start));
    }
    long counted = 0;
    std::vector<double> findTimes, findCpuTimes;
    benchsupport::timeCountingCommand("find \"$1\" | wc -l", root, counted);  // warm
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = cpuMs(RUSAGE_CHILDREN);
        findTimes.push_back(benchsupport::timeCountingCommand("find \"$1\" | wc -l", root, counted));
        findCpuTimes.push_back(cpuMs(RUSAGE_CHILDREN) - cpuStart);
    }

    const double ours = median(times), theirs = median(findTimes);
    std::printf("tree: %ld files in %ld folders\n", n, folders);
    std::printf("statistics run: %.1f ms (median of %d; CPU %.1f ms), %d rows, %ld turns of the event loop%s\n", ours,
                runs, median(cpuTimes), last.rows, last.turns, last.idleAgain ? "" : ", caption NOT back to 开始统计");
    std::printf("longest event-loop gap during a run: %.1f ms (worst of %d: %.1f ms)\n", median(gaps), runs,
                *std::max_element(gaps.begin(), gaps.end()));
    std::printf("counts walk alone: %.1f ms (median of %d)\n", median(walkTimes), runs);
    std::printf("find ROOT | wc -l: %.1f ms (median of %d; CPU of sh, find and wc %.1f ms), %ld entries\n", theirs,
                runs, median(findCpuTimes), counted);
    std::printf("ratio: %.2fx find by wall time, %.2fx by CPU time (goal <= 1.3x); gap goal <= 50 ms\n",
                theirs > 0 ? ours / theirs : 0.0,
                median(findCpuTimes) > 0 ? median(cpuTimes) / median(findCpuTimes) : 0.0);
    return 0;
}
