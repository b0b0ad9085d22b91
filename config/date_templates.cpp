/*
 * Defines the date-time templates as namespace-scope constants, with no function and no changing
 * state. Code in another source file must not read them during its own static initialisation,
 * since C++ leaves the order between files open.
 */
#include "config/date_templates.h"

namespace rg_Velmora_MingLingJi {

// Built in this order at process start.
const QString rg_TplCompact = QStringLiteral("[年][月][日][时][分][秒]");
// Free of slashes and colons, which Windows file names do not allow.
const QString rg_TplFileStamp = QStringLiteral("[年][月][日]_[时][分][秒]");
const QString rg_TplSlashDateTime = QStringLiteral("[年]/[月]/[日] [时]:[分]:[秒]");
const QString rg_TplDashDateTime = QStringLiteral("[年]-[月]-[日] [时]:[分]:[秒]");
// The bracketed character is replaced and its twin after it stays, so month 12 gives "12月".
const QString rg_TplCjkDateTime = QStringLiteral("[年]年[月]月[日]日[时]时[分]分[秒]秒");
const QString rg_TplSlashAll = QStringLiteral("[年]/[月]/[日]/[时]/[分]/[秒]");
const QString rg_TplDashAll = QStringLiteral("[年]-[月]-[日]-[时]-[分]-[秒]");
const QString rg_TplSlashDate = QStringLiteral("[年]/[月]/[日]");
const QString rg_TplDashDate = QStringLiteral("[年]-[月]-[日]");
const QString rg_TplCjkDate = QStringLiteral("[年]年[月]月[日]日");
const QString rg_TplColonTime = QStringLiteral("[时]:[分]:[秒]");
const QString rg_TplDashTime = QStringLiteral("[时]-[分]-[秒]");
const QString rg_TplCjkTime = QStringLiteral("[时]时[分]分[秒]秒");

}  // namespace rg_Velmora_MingLingJi
