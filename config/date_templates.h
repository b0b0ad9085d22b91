#pragma once
// The thirteen date-time templates shared by the whole program. "[年]", "[月]", "[日]", "[时]",
// "[分]" and "[秒]" stand for year, month, day, hour, minute and second; every other character is
// literal. Constant from process start; read from any thread.
#include <QString>

namespace rg_Velmora_MingLingJi {

extern const QString rg_TplCompact;        // "[年][月][日][时][分][秒]"
extern const QString rg_TplFileStamp;      // "[年][月][日]_[时][分][秒]": names of exported lists
extern const QString rg_TplSlashDateTime;  // "[年]/[月]/[日] [时]:[分]:[秒]"
extern const QString rg_TplDashDateTime;   // "[年]-[月]-[日] [时]:[分]:[秒]": the time column
extern const QString rg_TplCjkDateTime;    // "[年]年[月]月[日]日[时]时[分]分[秒]秒"
extern const QString rg_TplSlashAll;       // "[年]/[月]/[日]/[时]/[分]/[秒]"
extern const QString rg_TplDashAll;        // "[年]-[月]-[日]-[时]-[分]-[秒]"
extern const QString rg_TplSlashDate;      // "[年]/[月]/[日]"
extern const QString rg_TplDashDate;       // "[年]-[月]-[日]"
extern const QString rg_TplCjkDate;        // "[年]年[月]月[日]日"
extern const QString rg_TplColonTime;      // "[时]:[分]:[秒]"
extern const QString rg_TplDashTime;       // "[时]-[分]-[秒]"
extern const QString rg_TplCjkTime;        // "[时]时[分]分[秒]秒"

}  // namespace rg_Velmora_MingLingJi
