// Lists a folder of N sub-folders (default 20 000) that hold one sub-folder each, as the directory
// tree does when such a folder is expanded: every sub-folder by name, each tested for a visible
// sub-folder of its own. Prints the time and how often events were pumped; --compare also times
// `find DIR -mindepth 2 -maxdepth 2 -type d | wc -l` on the same folder. Then expands the folder in
// a directory tree (listing, insertion into the tree box and the paint; the folder is the tree's
// only volume besides "/") and, right after, locates its last sub-folder. The folder is made once,
// in the temporary folder, and reused by later runs.
//
//   browse_bench [N] [--compare] [--runs K]
#include "bench/bench_support.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/ui/input_state.h"
#include "tree/dir_tree.h"
#include "tree/dir_tree_disk.h"

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu;
using benchsupport::Clock;
using benchsupport::median;
using benchsupport::msSince;

namespace {

bool ensureFolder(const std::string& root, long n)
{
    const std::string done = root + "/.made";
    struct stat st;
    if (::stat(done.c_str(), &st) == 0)
        return true;
    if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    for (long i = 0; i < n; ++i) {
        const std::string sub = root + "/文件夹" + std::to_string(i);
        if ((::mkdir(sub.c_str(), 0755) != 0 && errno != EEXIST) ||
            (::mkdir((sub + "/内").c_str(), 0755) != 0 && errno != EEXIST))
            return false;
    }
    return ::mkdir(done.c_str(), 0755) == 0;
}

long g_pumps = 0;
void countPump() { ++g_pumps; }

double listOnce(const QString& root, std::size_t& listed)
{
    const auto start = Clock::now();
    const std::vector<ListedFolder> folders = listTreeSubfolders(root);
    const double ms = msSince(start);
    listed = folders.size();
    return ms;
}

// The shell gets the folder as an argument, never in its command text.
double findOnce(const std::string& root, long& counted)
{
    return benchsupport::timeCountingCommand("find \"$1\" -mindepth 2 -maxdepth 2 -type d | wc -l", root, counted);
}

struct TreeTimes {
    double expand = -1, locateLast = -1;
    long pumps = 0;
    bool located = false;
};

// Expands the folder's node in a fresh shown directory tree, then locates the last sub-folder.
TreeTimes expandInTree(const QString& last)
{
    TreeTimes t;
    rg_VelmoraMuLuShuKuang1 tree;
    tree.create(nullptr, 0, 0, 379, 514);
    tree.show();
    tree.rg_OnCreated();
    auto& box = tree.rg_TreeBox;
    qint32 node = -1;
    for (qint32 i = 0; i < box.nodeCount() && node < 0; ++i) {
        if (box.rg_GetNodeLevel(i) == 1 && box.rg_GetNodeIcon(i) == IconVolume)
            node = i;
    }
    if (node < 0)
        return t;
    box.rg_SelectNode(node);
    g_pumps = 0;
    auto start = Clock::now();
    box.rg_OnKey(plat::ui::VkRight, 0);
    t.expand = msSince(start);
    t.pumps = g_pumps;
    start = Clock::now();
    const qint32 found = tree.rg_LocatePath(last);
    t.locateLast = msSince(start);
    t.located = found >= 0 && tree.rg_GetCurrentPath() == last + QLatin1Char('/');
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    long n = 20000;
    bool compare = false;
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--compare"))
            compare = true;
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            n = std::max(1L, std::atol(argv[i]));
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/pellidor-browse-bench-" + std::to_string(n);
    if (!ensureFolder(root, n)) {
        std::fprintf(stderr, "cannot make the folder %s: %s\n", root.c_str(), std::strerror(errno));
        return 1;
    }
    const QString rootText = plat::pathFromBytes(QByteArray::fromStdString(root));
    // The tree's favourites live in a program folder of the bench's own.
    const std::string home = root + "-home";
    ::mkdir(home.c_str(), 0755);
    ::setenv("PELLIDOR_HOME", home.c_str(), 1);

    // Every pump point counts, as if 10 ms had passed since the last one.
    quint32 fakeNow = 0;
    static quint32* now = &fakeNow;
    plat::setTickSourceForTesting([] { return *now += 20; });
    plat::setPumpForTesting(countPump);

    std::size_t listed = 0;
    listOnce(rootText, listed);  // warms the cache
    std::vector<double> times;
    g_pumps = 0;
    for (int i = 0; i < runs; ++i)
        times.push_back(listOnce(rootText, listed));
    std::printf("listing: %zu sub-folders, best %.1f ms, median %.1f ms (%d runs), %ld pumps per listing\n", listed,
                *std::min_element(times.begin(), times.end()), median(times), runs, g_pumps / runs);

    double findBest = -1, findMedian = -1;
    if (compare) {
        long counted = 0;
        findOnce(root, counted);
        std::vector<double> findTimes;
        for (int i = 0; i < runs; ++i)
            findTimes.push_back(findOnce(root, counted));
        const double best = *std::min_element(times.begin(), times.end());
        findBest = *std::min_element(findTimes.begin(), findTimes.end());
        findMedian = median(findTimes);
        std::printf("find -mindepth 2 -maxdepth 2 -type d | wc -l: %ld folders, best %.1f ms, median %.1f ms\n",
                    counted, findBest, findMedian);
        std::printf("ratio listing/find: best %.2f, median %.2f (goal <= 2.00)\n", best / findBest,
                    median(times) / median(findTimes));
    }

    // In the tree: the folder is a volume, so expanding its node lists it.
    setVolumeSourceForTesting([rootText] {
        return std::vector<TreeVolume>{{QStringLiteral("/"), QString()}, {rootText, QStringLiteral("bench")}};
    });
    const std::vector<ListedFolder> all = listTreeSubfolders(rootText);
    if (all.empty())
        return 1;
    const QString last = rootText + QLatin1Char('/') + all.back().name;
    std::vector<double> expands, locates;
    long pumps = 0;
    bool located = true;
    for (int i = 0; i < runs; ++i) {
        const TreeTimes t = expandInTree(last);
        if (t.expand < 0)
            return 1;
        expands.push_back(t.expand);
        locates.push_back(t.locateLast);
        pumps = t.pumps;
        located = located && t.located;
    }
    const double expandBest = *std::min_element(expands.begin(), expands.end());
    std::printf("expand in the tree: best %.1f ms, median %.1f ms, %ld pumps per expansion\n", expandBest,
                median(expands), pumps);
    if (compare)
        std::printf("ratio expand/find: best %.2f, median %.2f (goal <= 2.00)\n", expandBest / findBest,
                    median(expands) / findMedian);
    std::printf("locate the last sub-folder right after: best %.2f ms, worst %.2f ms (goal < 50)%s\n",
                *std::min_element(locates.begin(), locates.end()), *std::max_element(locates.begin(), locates.end()),
                located ? "" : " NOT LOCATED");
    setVolumeSourceForTesting(nullptr);
    return located ? 0 : 1;
}
