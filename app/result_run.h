#pragma once
// What the main window's loops over result rows share: their pump points, their boxes, the
// progress shown in the pressed button and the summary in the title.
#include "controls/button.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace rg_Quorin_app {

// Pump points of a loop over rows: the first row, then whenever 10 ms have passed since the last
// one. The shown progress is refreshed there only; the stop check stays at every row.
class PumpPoints {
public:
    bool due();

private:
    quint32 m_last = 0;
    bool m_started = false;
};

// A box owned by the window, caption "信息:", no icon; returns the answer.
int resultBox(QWidget* owner, const QString& text, int buttons);

// The button's progress underline and its caption "k%".
void showButtonProgress(rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraAnNiu1& button, qint32 percent);

// "共 N 个文件，<verb>成功了 k 个。用时 <duration since startTick>".
QString resultSummary(qint64 count, const QString& verb, qint64 successes, quint32 startTick);

// The heading, then the lines one per line, at most 20, then "……": the files a run could not handle.
QString failureListText(const QString& heading, const QStringList& lines);

// A path of PATH_MAX bytes or more (a file deep in a tree) is taken by no system call whole: an
// operation that hands the path to the system or to another program (open, locate, trash, move,
// copy, rename) cannot act on it. True for such a path.
bool pathTooLongToHandOver(const QString& path);
// Its line in a failure list: the path as shown, then the reason in brackets.
QString pathTooLongLine(const QString& path);

// Ends a run: the summary in the title, the beep, the progress cleared and the caption back.
void endResultRun(rg_VelmoraMingLingJi_ChuangKouZuJian::rg_VelmoraAnNiu1& button, const QString& caption,
                  const QString& summary);

}  // namespace rg_Quorin_app
