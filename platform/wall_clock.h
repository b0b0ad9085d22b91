#pragma once
// The calendar time in Unix seconds, for values that record when something happened (favourite
// ids). Tests fix it, so such values are known in advance.
#include <QtGlobal>

#include <functional>

namespace plat {

qint64 unixSeconds();
// An empty source restores the system clock.
void setUnixSecondsForTesting(std::function<qint64()> source);

}  // namespace plat
