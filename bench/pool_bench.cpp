// Times the thread pool with tasks that do nothing, so what is left is the pool's own cost: 1 000 000
// tasks on 8 workers, added one by one and in batches. Prints the cost per task of adding them
// (the owner's time in the add calls) and of the whole run (adding until the pool is idle again).
//
//   pool_bench [TASKS] [--workers W] [--batch B] [--runs K]
#include "engine/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace rg_Velmora_MingLingJi;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

double usSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Figures {
    double addUs = 0;    // the owner's time in the add calls
    double totalUs = 0;  // from the first add until the pool is idle
    long handled = 0;
};

Figures runOnce(long tasks, int workers, int batch)
{
    rg_VelmoraXianChengChiLei pool;
    std::atomic<long> handled{0};
    pool.setColumnCount(2);
    pool.rg_TaskWithTwoInts.bind([&handled](rg_VelmoraXianChengChiLei*, qint64, qint64, qint64) {
        handled.fetch_add(1, std::memory_order_relaxed);
    });
    pool.setWantedWorkers(workers);
    Figures f;
    const auto start = Clock::now();
    double adding = 0;
    if (batch <= 1) {
        for (long i = 0; i < tasks; ++i)
            pool.rg_AddTask(i, i);
        adding = usSince(start);
    } else {
        std::vector<rg_VelmoraXianChengChiLei::TaskRow> rows;
        for (long i = 0; i < tasks; i += batch) {
            const auto t = Clock::now();
            rows.clear();
            for (long j = i; j < std::min(tasks, i + batch); ++j)
                rows.push_back({j, j, {}, {}, {}});
            pool.addTasks(std::move(rows));
            adding += usSince(t);
        }
    }
    while (pool.waitStep(100ms)) {
    }
    f.totalUs = usSince(start);
    f.addUs = adding;
    f.handled = handled.load();
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    long tasks = 1000000;
    int workers = 8;
    int batch = 1000;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--workers") && i + 1 < argc)
            workers = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--batch") && i + 1 < argc)
            batch = std::max(2, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            tasks = std::max(1L, std::atol(argv[i]));
    }
    for (const int b : {1, batch}) {
        std::vector<double> add, total;
        long handled = 0;
        for (int r = 0; r < runs; ++r) {
            const Figures f = runOnce(tasks, workers, b);
            add.push_back(f.addUs / double(tasks));
            total.push_back(f.totalUs / double(tasks));
            handled = f.handled;
        }
        std::sort(add.begin(), add.end());
        std::sort(total.begin(), total.end());
        std::printf("%ld empty tasks, %d workers, %s: adding %.3f us/task (best %.3f), whole run %.3f us/task (best "
                    "%.3f), %ld handled; goal < %s us\n",
                    tasks, workers, b == 1 ? "single adds" : qPrintable(QStringLiteral("batches of %1").arg(b)),
                    add[add.size() / 2], add.front(), total[total.size() / 2], total.front(), handled,
                    b == 1 ? "3" : "1");
        std::fflush(stdout);
    }
    return 0;
}
