// Walks a generated tree of N files (default 200 000 in about 1 000 folders, ASCII and Chinese
// names) with the filter's traversal and prints the files walked and the time. --compare also
// times `find ROOT -type f | wc -l` on the same tree. The tree is made once, in a temporary folder
// reused by later runs.
//
// --root DIR walks an existing tree instead (it is only read). --ahead lists ahead as the filter
// run does, with the workers telling every folder with files they listed before the walk came to
// it (as the filter's read-aheads are told); it prints how many folders and files were told ahead.
//
//   walk_bench [N] [--compare] [--runs K] [--root DIR] [--ahead]
#include "bench/bench_support.h"
#include "engine/traversal.h"
#include "platform/paths.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace rg_Velmora_MingLingJi;
using benchsupport::Clock;
using benchsupport::median;
using benchsupport::msSince;

namespace {

constexpr int kTopFolders = 10;
constexpr int kSubFolders = 100;  // per top folder: 1 000 leaf folders hold the files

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

bool makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

// Makes the tree unless a finished one is already there. Deterministic: the same N gives the
// same names.
bool ensureTree(const std::string& root, long n)
{
    const std::string marker = root + ".complete";
    struct stat st;
    if (::stat(marker.c_str(), &st) == 0)
        return true;
    std::printf("making %ld files under %s ...\n", n, root.c_str());
    std::fflush(stdout);
    const auto start = Clock::now();
    if (!makeFolder(root))
        return false;
    const long leaves = long(kTopFolders) * kSubFolders;
    long next = 0;
    for (int t = 0; t < kTopFolders; ++t) {
        char top[64];
        std::snprintf(top, sizeof top, t % 2 ? "/区域%02d" : "/area%02d", t);
        const std::string topPath = root + top;
        if (!makeFolder(topPath))
            return false;
        for (int s = 0; s < kSubFolders; ++s) {
            char sub[64];
            std::snprintf(sub, sizeof sub, s % 2 ? "/项目_%03d" : "/proj_%03d", s);
            const std::string subPath = topPath + sub;
            if (!makeFolder(subPath))
                return false;
            const long leaf = long(t) * kSubFolders + s;
            const long end = n * (leaf + 1) / leaves;
            for (; next < end; ++next) {
                const std::string file = subPath + "/" + fileName(next);
                const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (fd < 0)
                    return false;
                ::close(fd);
            }
        }
    }
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    std::printf("made in %.0f ms\n", msSince(start));
    return true;
}

struct Counter {
    long files = 0;
    long folders = 0;
    std::atomic<long> toldFolders{0};
    std::atomic<long> toldFiles{0};
};

double walkOnce(const QString& root, bool ahead, Counter& counter)
{
    rg_VelmoraBianLiZiMuLuLei walker;
    walker.m_listAhead = ahead;
    counter.files = counter.folders = 0;
    counter.toldFolders = counter.toldFiles = 0;
    walker.rg_FolderFilesListed.bind(
        [&counter](rg_VelmoraBianLiZiMuLuLei&, rg_WenJianLuJingShuZuLei& files, const QString&) {
            counter.files += files.count();
            ++counter.folders;
            return qint32(0);
        });
    walker.folderListedAhead.bind([&counter](const FolderListedAhead& folder) {
        ++counter.toldFolders;
        counter.toldFiles += folder.paths.size();
    });
    const auto start = Clock::now();
    walker.rg_Walk(root, QStringLiteral("*"), 1, QString(), 0, 0);
    return msSince(start);
}

// `find ROOT -type f | wc -l`, the root passed as an argument of the shell, not in its text.
double findOnce(const std::string& root, long& counted)
{
    return benchsupport::timeCountingCommand("find \"$1\" -type f | wc -l", root, counted);
}

}  // namespace

int main(int argc, char** argv)
{
    long n = 200000;
    bool compare = false;
    bool ahead = false;
    int runs = 7;
    std::string root;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--compare"))
            compare = true;
        else if (!std::strcmp(argv[i], "--ahead"))
            ahead = true;
        else if (!std::strcmp(argv[i], "--root") && i + 1 < argc)
            root = argv[++i];
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            n = std::max(1L, std::atol(argv[i]));
    }
    const char* tmp = std::getenv("TMPDIR");
    if (root.empty())
        root = std::string(tmp && *tmp ? tmp : "/tmp") + "/pellidor-walk-bench-" + std::to_string(n);
    else
        n = 0;  // an existing tree: nothing is made
    if (n > 0 && !ensureTree(root, n)) {
        std::fprintf(stderr, "cannot make the tree under %s: %s\n", root.c_str(), std::strerror(errno));
        return 1;
    }
    const QString rootText = plat::pathFromBytes(QByteArray::fromStdString(root));

    Counter counter;
    walkOnce(rootText, ahead, counter);  // warms the cache
    std::vector<double> walkTimes;
    long toldFolders = 0, toldFiles = 0;
    for (int i = 0; i < runs; ++i) {
        walkTimes.push_back(walkOnce(rootText, ahead, counter));
        toldFolders += counter.toldFolders;
        toldFiles += counter.toldFiles;
    }
    std::printf("walk%s: %ld files in %ld folders, median %.1f ms [%.1f-%.1f] (%d runs)\n",
                ahead ? " (list-ahead)" : "", counter.files, counter.folders, median(walkTimes),
                *std::min_element(walkTimes.begin(), walkTimes.end()),
                *std::max_element(walkTimes.begin(), walkTimes.end()), runs);
    if (ahead && counter.folders > 0)
        std::printf("told ahead: %.0f%% of the folders, %.0f%% of the files\n",
                    100.0 * double(toldFolders) / double(runs) / double(counter.folders),
                    counter.files ? 100.0 * double(toldFiles) / double(runs) / double(counter.files) : 0.0);

    if (compare) {
        long counted = 0;
        findOnce(root, counted);
        std::vector<double> findTimes;
        for (int i = 0; i < runs; ++i)
            findTimes.push_back(findOnce(root, counted));
        const double walkBest = *std::min_element(walkTimes.begin(), walkTimes.end());
        const double findBest = *std::min_element(findTimes.begin(), findTimes.end());
        std::printf("find -type f | wc -l: %ld files, best %.1f ms, median %.1f ms\n", counted, findBest,
                    median(findTimes));
        std::printf("ratio walk/find: best %.2f, median %.2f (goal <= 1.30)\n", walkBest / findBest,
                    median(walkTimes) / median(findTimes));
    }
    return 0;
}
