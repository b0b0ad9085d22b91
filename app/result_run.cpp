/*
 * Paces the loops over result rows and builds the texts and button states they show while running
 * and at the end. PumpPoints alone keeps state between calls; the functions work from their
 * arguments, and the summary also reads the tick clock.
 */
#include "app/result_run.h"

#include "platform/clock.h"
#include "platform/long_paths.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "util/number_format.h"
#include "util/ui/title_hint.h"

#include <QApplication>
#include <QWidget>

namespace rg_Quorin_app {

bool PumpPoints::due()
{
    const quint32 now = plat::tickCount();
    // Unsigned subtraction survives a wrap of the counter: from 4294967290 to 6 gives 12, so the
    // point is due.
    if (m_started && quint32(now - m_last) < 10)
        return false;
    m_started = true;
    // Only a due point moves the mark, so refused calls in between never postpone the next one.
    m_last = now;
    return true;
}

int resultBox(QWidget* owner, const QString& text, int buttons)
{
    return plat::messageBox(owner, text, QStringLiteral("信息:"), buttons);
}

void showButtonProgress(rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraAnNiu1& button, qint32 percent)
{
    button.rg_ProgressPercent = percent;
    button.rg_SetCaption(QString::number(percent) + QLatin1Char('%'));
}

QString resultSummary(qint64 count, const QString& verb, qint64 successes, quint32 startTick)
{
    return QStringLiteral("共 ") + QString::number(count) + QStringLiteral(" 个文件，") + verb +
           QStringLiteral("成功了 ") + QString::number(successes) + QStringLiteral(" 个。用时 ") +
           rg_Velmora_MingLingJi::rg_FormatDuration(qint64(quint32(plat::tickCount() - startTick)));
}

QString failureListText(const QString& heading, const QStringList& lines)
{
    constexpr qsizetype shownAtMost = 20;
    QString text = heading;
    for (qsizetype i = 0; i < std::min(lines.size(), shownAtMost); ++i)
        text += QStringLiteral("\r\n") + lines[i];
    // Exactly 20 lines get no ellipsis; with 21, the last is dropped and the ellipsis stands for
    // it.
    if (lines.size() > shownAtMost)
        text += QStringLiteral("\r\n……");
    return text;
}

// Measured on the encoded bytes, since QString counts UTF-16 units.
bool pathTooLongToHandOver(const QString& path) { return plat::isOverPathLimit(plat::pathToBytes(path)); }

QString pathTooLongLine(const QString& path)
{
    return plat::shownInMessage(path) + QStringLiteral("（路径超过 4096 字节，系统无法处理）");
}

void endResultRun(rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraAnNiu1& button, const QString& caption,
                  const QString& summary)
{
    rg_Velmora_MingLingJi::rg_SetTitleHint(summary);
    QApplication::beep();
    // Clears what showButtonProgress left on the button.
    button.rg_ProgressPercent = 0;
    button.rg_SetCaption(caption);
}

}  // namespace rg_Quorin_app
