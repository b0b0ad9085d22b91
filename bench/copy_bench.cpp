// Times copying and moving with rg_CopyOrMovePath beside the system's tools on the same data:
// 10 000 small files (0.1 to 8 KB in 20 folders) and one 1 GiB file, copied within the file
// system of the temporary folder (against `cp -r --preserve=mode,timestamps`) and moved to a
// second file system, /dev/shm (against `mv` + `sync -f TARGET`). The data is made once in the
// temporary folder and reused by later runs; every run starts warm. Our runs and the tool's
// alternate; the ratio is of the medians, with each side's spread (fastest to slowest run).
//
// With --deep LEVELS it times instead a copy, a move to /dev/shm and a delete of a chain of LEVELS
// folders with 60-byte names, one small file in each: time per level that stays flat as the chain
// grows shows a walk linear in its entries (paths of such a chain reach hundreds of kilobytes).
//
//   copy_bench [--runs K] [--small-only | --big-only] [--deep LEVELS]
#include "bench_support.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/remove_tree.h"
#include "util/path_commands.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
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

constexpr int kSmallFiles = 10000;
constexpr int kSmallFolders = 20;
constexpr qint64 kBigSize = qint64(1) << 30;

// Runs a program with its arguments (no shell); true when it exited with 0.
bool run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void removeTree(const std::string& path) { run({"rm", "-rf", "--", path}); }

void syncFileSystemOf(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

bool writeFile(const std::string& path, const char* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = plat::writeAllToDescriptor(fd, data, qsizetype(size));
    return ::close(fd) == 0 && ok;
}

// Makes the data unless a finished set is already there. Contents are pseudo-random, so no file
// system can compress or share them.
bool ensureData(const std::string& root)
{
    const std::string marker = root + "/.complete";
    struct stat st;
    if (::stat(marker.c_str(), &st) == 0)
        return true;
    std::printf("making the data under %s ...\n", root.c_str());
    std::fflush(stdout);
    removeTree(root);
    if (::mkdir(root.c_str(), 0755) != 0 || ::mkdir((root + "/small").c_str(), 0755) != 0)
        return false;
    std::mt19937_64 random(14);
    std::vector<quint64> block(kBigSize / 8 / 64);  // 16 MiB
    for (int f = 0; f < kSmallFolders; ++f) {
        const std::string folder = root + "/small/folder" + std::to_string(f);
        if (::mkdir(folder.c_str(), 0755) != 0)
            return false;
        for (int i = 0; i < kSmallFiles / kSmallFolders; ++i) {
            const size_t size = 100 + size_t(random() % 8093);
            for (size_t w = 0; w < size / 8 + 1; ++w)
                block[w] = random();
            if (!writeFile(folder + "/file" + std::to_string(i) + ".txt", reinterpret_cast<const char*>(block.data()),
                           size))
                return false;
        }
    }
    const int fd = ::open((root + "/big.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    for (qint64 done = 0; done < kBigSize; done += qint64(block.size() * 8)) {
        for (quint64& w : block)
            w = random();
        if (!plat::writeAllToDescriptor(fd, reinterpret_cast<const char*>(block.data()), qsizetype(block.size() * 8)))
            return false;
    }
    if (::close(fd) != 0 || !writeFile(marker, "", 0))
        return false;
    syncFileSystemOf(root);
    return true;
}

QString text(const std::string& path) { return plat::pathFromBytes(QByteArray::fromStdString(path)); }

struct Figures {
    std::vector<double> ours;
    std::vector<double> theirs;
};

double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void report(const char* what, const char* tool, const Figures& f)
{
    std::printf("%-34s ours median %8.1f ms (%.1f-%.1f) | %-36s median %8.1f ms (%.1f-%.1f) | ratio of medians "
                "%.2f (goal <= 1.30), %zu runs each\n",
                what, median(f.ours), best(f.ours), worst(f.ours), tool, median(f.theirs), best(f.theirs),
                worst(f.theirs), median(f.ours) / median(f.theirs), f.ours.size());
    std::fflush(stdout);
}

// Copy within one file system: rg_CopyOrMovePath against cp -r --preserve=mode,timestamps.
Figures timeCopy(const std::string& source, const std::string& work, int runs)
{
    Figures f;
    const std::string ours = work + "/ours", theirs = work + "/theirs";
    for (int r = 0; r < runs; ++r) {
        removeTree(ours);
        removeTree(theirs);
        syncFileSystemOf(work);
        auto start = Clock::now();
        if (rg_CopyOrMovePath(plat::UserPath(text(source)), plat::UserPath(text(ours)), false) != 1)
            std::fprintf(stderr, "our copy failed: %s\n", qPrintable(plat::lastErrorText()));
        f.ours.push_back(msSince(start));
        syncFileSystemOf(work);  // the next one does not pay for this one's write-back
        start = Clock::now();
        if (!run({"cp", "-r", "--preserve=mode,timestamps", "--", source, theirs}))
            std::fprintf(stderr, "cp failed\n");
        f.theirs.push_back(msSince(start));
        syncFileSystemOf(work);
    }
    removeTree(ours);
    removeTree(theirs);
    return f;
}

// Move to another file system: rg_CopyOrMovePath against mv + sync -f TARGET. Each run moves a
// fresh copy of the source, made (untimed) beside it.
Figures timeMove(const std::string& source, const std::string& work, const std::string& other, int runs)
{
    Figures f;
    const std::string staged = work + "/staged";
    const std::string ours = other + "/ours", theirs = other + "/theirs";
    const auto stage = [&] {
        removeTree(staged);
        run({"cp", "-r", "--preserve=mode,timestamps", "--", source, staged});
        syncFileSystemOf(work);
    };
    for (int r = 0; r < runs; ++r) {
        removeTree(ours);
        removeTree(theirs);
        stage();
        auto start = Clock::now();
        if (rg_CopyOrMovePath(plat::UserPath(text(staged)), plat::UserPath(text(ours)), true) != 1)
            std::fprintf(stderr, "our move failed: %s\n", qPrintable(plat::lastErrorText()));
        f.ours.push_back(msSince(start));
        removeTree(ours);
        stage();
        start = Clock::now();
        if (!run({"mv", "--", staged, theirs}) || !run({"sync", "-f", theirs}))
            std::fprintf(stderr, "mv failed\n");
        f.theirs.push_back(msSince(start));
        removeTree(theirs);
    }
    removeTree(staged);
    return f;
}

// A chain of `levels` folders with 60-byte names under `top`, each holding one small file, made by
// descriptor (its lower end lies far past the longest path the kernel takes whole).
bool makeDeepChain(const std::string& top, int levels)
{
    if (::mkdir(top.c_str(), 0755) != 0)
        return false;
    int dir = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int k = 1; k <= levels && dir >= 0; ++k) {
        std::string name = std::to_string(k);
        name += std::string(60 - name.size(), 'd');
        int next = -1;
        if (::mkdirat(dir, name.c_str(), 0755) == 0)
            next = ::openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        dir = next;
        const int fd = dir >= 0 ? ::openat(dir, "f.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644) : -1;
        if (fd < 0 || ::write(fd, name.data(), name.size()) != ssize_t(name.size()) || ::close(fd) != 0) {
            if (dir >= 0)
                ::close(dir);
            return false;
        }
    }
    return dir >= 0 && ::close(dir) == 0;
}

int timeDeepChain(const std::string& base, int levels)
{
    const std::string work = base + "/pellidor-copy-bench-deep-" + std::to_string(::getpid());
    const std::string other = "/dev/shm/pellidor-copy-bench-deep-" + std::to_string(::getpid());
    if (::mkdir(work.c_str(), 0755) != 0 || !makeDeepChain(work + "/chain", levels)) {
        std::fprintf(stderr, "cannot make the chain under %s: %s\n", work.c_str(), std::strerror(errno));
        return 1;
    }
    const auto timed = [&](const char* what, const std::function<bool()>& act) {
        const auto start = Clock::now();
        const bool ok = act();
        const double ms = msSince(start);
        std::printf("%-36s %9.1f ms, %7.1f us per level%s\n", what, ms, ms * 1000 / levels, ok ? "" : " (FAILED)");
        std::fflush(stdout);
    };
    std::printf("a chain of %d folders with 60-byte names, a file in each\n", levels);
    timed("copy within the file system:", [&] {
        return rg_CopyOrMovePath(plat::UserPath(text(work + "/chain")), plat::UserPath(text(work + "/copy")), false) ==
               1;
    });
    timed("move to /dev/shm:", [&] {
        return rg_CopyOrMovePath(plat::UserPath(text(work + "/copy")), plat::UserPath(text(other)), true) == 1;
    });
    timed("delete:", [&] { return plat::removePathTree(plat::ListedEntry{text(other), std::nullopt}); });
    timed("delete the source:", [&] {
        return plat::removePathTree(plat::ListedEntry{text(work + "/chain"), std::nullopt});
    });
    ::rmdir(work.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    int deepLevels = 0;
    bool small = true, big = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--deep") && i + 1 < argc)
            deepLevels = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--small-only"))
            big = false;
        else if (!std::strcmp(argv[i], "--big-only"))
            small = false;
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp && *tmp ? tmp : "/tmp");
    if (deepLevels > 0)
        return timeDeepChain(base, deepLevels);
    const std::string root = base + "/pellidor-copy-bench";
    if (!ensureData(root)) {
        std::fprintf(stderr, "cannot make the data under %s: %s\n", root.c_str(), std::strerror(errno));
        return 1;
    }
    const std::string work = base + "/pellidor-copy-bench-work-" + std::to_string(::getpid());
    ::mkdir(work.c_str(), 0755);

    // Warm the cache: every run reads its source from memory.
    plat::readFileInChunks(text(root + "/big.bin"), 1 << 20, [](QByteArrayView) { return true; });
    run({"cp", "-r", "--", root + "/small", work + "/warm"});
    removeTree(work + "/warm");

    if (small)
        report("copy 10 000 small files:", "cp -r --preserve=mode,timestamps:", timeCopy(root + "/small", work, runs));
    if (big)
        report("copy one 1 GiB file:", "cp --preserve=mode,timestamps:", timeCopy(root + "/big.bin", work, runs));

    const std::string otherBase = "/dev/shm";
    struct stat a, b;
    const std::string other = otherBase + "/pellidor-copy-bench-" + std::to_string(::getpid());
    if (::stat(otherBase.c_str(), &b) != 0 || ::stat(work.c_str(), &a) != 0 || a.st_dev == b.st_dev ||
        ::mkdir(other.c_str(), 0755) != 0) {
        std::printf("move across file systems: no second file system at %s, not measured\n", otherBase.c_str());
    } else {
        if (small)
            report("move 10 000 small files to tmpfs:", "mv + sync -f TARGET:",
                   timeMove(root + "/small", work, other, runs));
        if (big)
            report("move one 1 GiB file to tmpfs:", "mv + sync -f TARGET:",
                   timeMove(root + "/big.bin", work, other, runs));
        removeTree(other);
    }
    removeTree(work);
    return 0;
}
