/*
 * Reads the time from a replaceable source, else from the system clock.
 */
#include "platform/wall_clock.h"

#include <QDateTime>

#include <mutex>

namespace plat {

namespace {
std::mutex g_mutex;
std::function<qint64()>& source()
{
    static std::function<qint64()> s;
    return s;
}
}  // namespace

qint64 unixSeconds()
{
    // The source is copied so that it runs unlocked and may itself call setUnixSecondsForTesting.
    std::function<qint64()> s;
    {
        std::lock_guard lock(g_mutex);
        s = source();
    }
    return s ? s() : QDateTime::currentSecsSinceEpoch();
}

void setUnixSecondsForTesting(std::function<qint64()> s)
{
    std::lock_guard lock(g_mutex);
    source() = std::move(s);
}

}  // namespace plat
