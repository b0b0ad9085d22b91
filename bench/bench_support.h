#pragma once
// What the benchmarks share: the clock, the median of runs, and timing a shell pipeline that
// prints a count (the standard tool each figure is compared with).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace benchsupport {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs `sh -c script sh args...` with the arguments as $1, $2, ... (never spliced into the script),
// reads the number it prints into counted and returns the wall time in ms; -1 when it cannot be
// started.
inline double timeCountingCommand(const char* script, const std::vector<std::string>& args, long& counted)
{
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<const char*> argv = {"sh", "-c", script, "sh"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid;
    const int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return -1;
    }
    std::string text;
    char buf[256];
    ssize_t got;
    while ((got = ::read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(got));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double ms = msSince(start);
    counted = std::strtol(text.c_str(), nullptr, 10);
    return ms;
}

// The same with the folder as $1.
inline double timeCountingCommand(const char* script, const std::string& root, long& counted)
{
    return timeCountingCommand(script, std::vector<std::string>{root}, counted);
}

// A "kB" field of /proc/self/status (VmHWM, VmRSS), 0 when absent.
inline long statusKiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    }
    return 0;
}

// Starts the process's peak resident size (VmHWM) again from its current size.
inline void resetPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
}

}  // namespace benchsupport
