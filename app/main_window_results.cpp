// The result rows: their paths, the handlers of a single row, the six operations on the selected
// rows, the delete, and the editor window on demand.
#include "app/main_window.h"

#include "app/result_run.h"
#include "editor/editor_window.h"
#include "platform/active_runs.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/remove_tree.h"
#include "platform/trash.h"
#include "platform/ui/qt_clipboard.h"
#include "platform/ui/scale.h"
#include "platform/ui/window_place.h"
#include "util/date_time.h"
#include "util/path_commands.h"
#include "util/shell_commands.h"
#include "util/ui/title_hint.h"

#include <algorithm>

namespace rg_Quorin_app {

// --- rows and paths ---------------------------------------------------------------------------

qint32 rg_ZhuChuangKouLei::rg_FolderColumn() const { return rg_ResultList.columnCount() == 5 ? 4 : 5; }

// Rebuilds the caller's list from the result rows, in the order visitRows hands them out. A path
// is not stored as such: it is joined from the folder cell and the name in column 0.
void rg_ZhuChuangKouLei::rg_GetResultPaths(rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& paths)
{
    // The folder sits in column 4 of a five-column list and in column 5 otherwise. The layout is
    // asked once, before the visit, because it holds for the whole list.
    const qint32 folderColumn = rg_FolderColumn();
    paths.setPrefix(QString());
    paths.rg_Clear(rg_ResultList.rowCount());
    rg_ResultList.visitRows([&](qint32, const rg_VelmoraChaoLieKuang1::Row& row) {
        paths.rg_AddPath(plat::joinPath(row.cellText(folderColumn), row.cellText(0)));
    });
}

// Gives an empty string for a row outside the list. The open and locate handlers check the range
// themselves first, so that empty string never reaches the shell.
QString rg_ZhuChuangKouLei::rg_GetRowPath(qint32 row) const
{
    if (row < 0 || row >= rg_ResultList.rowCount())
        return QString();
    return plat::joinPath(rg_ResultList.rg_GetCellText(row, rg_FolderColumn()), rg_ResultList.rg_GetCellText(row, 0));
}

// Copies what a run needs out of the selected rows. The operations handle pending events while
// they work, so the list may change under them; the copies stay valid, and the key still
// identifies a row after its index has gone stale.
std::vector<rg_ZhuChuangKouLei::SelectedRow> rg_ZhuChuangKouLei::takeSelectedRows() const
{
    std::vector<SelectedRow> rows;
    rows.reserve(size_t(rg_ResultList.selectedRows().size()));
    const qint32 folderColumn = rg_FolderColumn();
    rg_ResultList.visitSelectedRows([&](qint32 index, const rg_VelmoraChaoLieKuang1::Row& row) {
        // A view into the row, good only during the visit; toString makes the copy that outlives
        // it.
        const QStringView name = row.cellText(0);
        rows.push_back({plat::joinPath(row.cellText(folderColumn), name), name.toString(), row.key(), index});
    });
    return rows;
}

// Does nothing for a list other than the result list or for a row that is out of range. A path too
// long to hand over is reported in a box and the shell is not called.
void rg_ZhuChuangKouLei::rg_OpenRowFile(rg_VelmoraChaoLieKuang1* list, qint32 row)
{
    if (list != &rg_ResultList || row < 0 || row >= rg_ResultList.rowCount())
        return;
    if (const QString path = rg_GetRowPath(row); pathTooLongToHandOver(path))
        resultBox(this, failureListText(QStringLiteral("打开失败："), {pathTooLongLine(path)}), plat::MbOk);
    else
        rg_Velmora_MingLingJi::rg_OpenWithShell(path);
}

// Takes the same checks as rg_OpenRowFile, but shows the file in its folder instead of opening it.
void rg_ZhuChuangKouLei::rg_LocateRowFile(rg_VelmoraChaoLieKuang1* list, qint32 row)
{
    if (list != &rg_ResultList || row < 0 || row >= rg_ResultList.rowCount())
        return;
    if (const QString path = rg_GetRowPath(row); pathTooLongToHandOver(path))
        resultBox(this, failureListText(QStringLiteral("定位失败："), {pathTooLongLine(path)}), plat::MbOk);
    else
        rg_Velmora_MingLingJi::rg_LocateInExplorer(path);
}

// Returns 0 when the file was renamed or the list is not the result list, and 1 when the name has
// to stay: a row out of range, a path too long, an invalid new name or a refused rename.
qint32 rg_ZhuChuangKouLei::rg_RenameRowFile(rg_VelmoraChaoLieKuang1* list, qint32 row, qint32 column,
                                            const QString& oldText, const QString& newText)
{
    Q_UNUSED(column)
    if (list != &rg_ResultList)
        return 0;
    if (row < 0 || row >= rg_ResultList.rowCount())
        return 1;
    // The old path is built from oldText and not from the name cell, so it does not depend on
    // which text the cell holds during the edit.
    const QString folder = rg_ResultList.rg_GetCellText(row, rg_FolderColumn());
    const QString oldPath = plat::joinPath(folder, oldText);
    if (pathTooLongToHandOver(oldPath)) {
        resultBox(this, failureListText(QStringLiteral("重命名失败："), {pathTooLongLine(oldPath)}), plat::MbOk);
        return 1;
    }
    // A new name is one name: no separator, no NUL, not the folder itself or its parent.
    const bool oneName = !newText.isEmpty() && !newText.contains(u'/') && !newText.contains(QChar(0)) &&
                         newText != u"." && newText != u"..";
    // Never replaces what already has the new name, a folder included; the file is renamed in the
    // folder its row was listed in, as its delete would act there.
    QString refusal;
    // The name test comes first, so "a/b" or ".." never reaches the file system. When the rename
    // fails, refusal may carry the reason; if it is empty, the last system error is used, which is
    // why that text is read before a box is opened.
    if (oneName && plat::renameGuardedNoReplace(plat::ListedEntry{oldPath, m_listedFolders.find(folder)},
                                                plat::UserPath(plat::joinPath(folder, newText)), nullptr, &refusal))
        return 0;
    // The box has closed: the user is told why the name stayed.
    const QString why = !oneName             ? QStringLiteral("不是有效的文件名")
                        : !refusal.isEmpty() ? refusal
                                             : plat::lastErrorText();
    resultBox(this, QStringLiteral("重命名失败：") + plat::trashFailureLine(oldPath, why), plat::MbOk);
    return 1;
}

// --- dispatch -----------------------------------------------------------------------------------

void rg_ZhuChuangKouLei::rg_RunResultOperation(QObject* control, qint32 mode)
{
    // The position in this array is the index given to rg_RunRowOperation, so the order must match
    // the enum there: rg_ExportButton at position 4 runs Export.
    const std::array<QObject*, 6> rowOperations{&rg_OpenButton,      &rg_LocateButton, &rg_CopyNamesButton,
                                                &rg_CopyPathsButton, &rg_ExportButton, &rg_ViewButton};
    // A right click on one of these six buttons also ends in this branch and does nothing, since
    // the later branches are then not tried.
    if (const auto it = std::find(rowOperations.begin(), rowOperations.end(), control); it != rowOperations.end()) {
        if (mode == 0)
            rg_RunRowOperation(qint32(it - rowOperations.begin()));
    } else if (control == &rg_DeleteButton) {
        // Mode 1 deletes for good; another mode goes to the recycle bin. This test has to stand
        // before the mode check below, which drops everything but mode 0.
        rg_RunDelete(mode == 1);
    } else if (mode != 0) {
        return;  // only the delete takes a right click
    } else if (control == &rg_MoveToButton || control == &rg_CopyToButton) {
        rg_RunMoveOrCopy(control == &rg_MoveToButton);
    } else if (control == &rg_OverwriteButton || control == &rg_AutoRenameButton || control == &rg_SkipButton) {
        // The answers are numbered 0 for overwrite, 1 for automatic rename and 2 for skip.
        rg_AnswerNameClash(control == &rg_OverwriteButton ? 0 : control == &rg_AutoRenameButton ? 1 : 2);
    } else if (control == &rg_NameClashCloseButton) {
        rg_CloseNameClash();
    } else if (control == &rg_PasteButton) {
        rg_KeywordCombo.rg_SetText(plat::clipboardText());
    } else if (control == &rg_SelectAllButton) {
        QList<qint32> rows;
        const qint32 n = rg_ResultList.rowCount();
        rows.reserve(n);
        for (qint32 r = 0; r < n; ++r)
            rows.append(r);
        rg_ResultList.setSelectedRows(rows);
        rg_ResultList.rg_LayoutAndRedraw(0, 0);
    } else if (control == &rg_StartButton) {
        rg_StartFilter({});
    }
}

// --- the six operations -------------------------------------------------------------------------

void rg_ZhuChuangKouLei::rg_RunRowOperation(qint32 index)
{
    // These values index names, buttons and rg_OperationStops, and they match the order in
    // rg_RunResultOperation. A new operation has to be put at the same place in all of them.
    enum { Open, Locate, CopyNames, CopyPaths, Export, View };
    static const std::array<QString, 6> names{QStringLiteral("打开"),     QStringLiteral("定位"),
                                              QStringLiteral("复制名称"), QStringLiteral("复制路径"),
                                              QStringLiteral("导出"),     QStringLiteral("查看")};
    const std::array<rg_VelmoraAnNiu1*, 6> buttons{&rg_OpenButton,      &rg_LocateButton, &rg_CopyNamesButton,
                                                   &rg_CopyPathsButton, &rg_ExportButton, &rg_ViewButton};
    if (index < 0 || index >= 6)
        return;
    rg_VelmoraAnNiu1& button = *buttons[size_t(index)];
    const QString& op = names[size_t(index)];
    std::atomic<qint32>& stop = rg_OperationStops[size_t(index)];
    // The caption doubles as the running flag: an idle button shows its operation's name. A press
    // during a run arrives through the event handling in the loop below, finds another caption and
    // only sets the stop flag.
    if (button.rg_GetCaption() != op) {
        stop = 1;  // running: the press asks it to stop after the current row
        return;
    }
    const std::vector<SelectedRow> rows = takeSelectedRows();
    const qint64 n = qint64(rows.size());
    if (n == 0) {
        resultBox(this, QStringLiteral("请选择要") + op + QStringLiteral("的文件列表"), plat::MbOk);
        return;
    }
    // Asked from 101 rows on, and only for the operations that open or show files; copying and
    // exporting start without a question whatever the count.
    if (n > 100 && (index == Open || index == Locate || index == View) &&
        resultBox(this,
                  QStringLiteral("即将要") + op + u' ' + QString::number(n) + QStringLiteral(" 个文件，大量的") + op +
                      QStringLiteral("操作很可能会引起系统崩溃。确认继续这样做吗？"),
                  plat::MbOkCancel) != plat::IdOk)
        return;

    // Cleared before the guard registers the flag. A stop left from an earlier run would end this
    // one after its first row, and clearing later could wipe a stop that arrives through the
    // guard.
    stop = 0;
    plat::ActiveRuns::Guard run(&stop);
    button.rg_SetCaption(QStringLiteral("停止"));
    const quint32 startTick = plat::tickCount();
    qint64 successes = 0;

    QString collected;     // copy names, copy paths
    QStringList failures;  // open, locate: rows whose path cannot be handed over
    QByteArray exported;
    QString exportPath;
    QStringList viewed;
    if (index == CopyNames || index == CopyPaths) {
        // Only a capacity estimate: the full path plus two units for the line break. For names it
        // is generous, because a name is shorter than its path.
        qsizetype units = 0;
        for (const SelectedRow& row : rows)
            units += row.path.size() + 2;
        collected.reserve(units);
    } else if (index == Export) {
        exportPath =
            plat::joinPath(plat::joinPath(plat::programFolder(), QStringLiteral("导出")),
                           rg_Velmora_MingLingJi::rg_FormatDateTime(QStringLiteral("[年][月][日]_[时][分][秒]"), 0) +
                               QStringLiteral(".txt"));
        // Three bytes for the byte order mark, then each path's length plus two for a line break.
        // Two paths of 10 units reserve 3 + 12 + 12 = 27. Characters outside ASCII take more bytes
        // in UTF-8, and the array then grows by itself.
        qsizetype bytes = 3;
        for (const SelectedRow& row : rows)
            bytes += row.path.size() + 2;
        exported.reserve(bytes);
        exported.append("\xEF\xBB\xBF");
    }

    PumpPoints pump;
    qint32 percent = -1;  // the progress to show at the next pump point
    for (qint64 j = 0; j < n; ++j) {
        const SelectedRow& row = rows[size_t(j)];
        // Without these pump points the window would not redraw and a press on the stop button
        // would not be seen. The title counts down: with 250 rows and j at 40 it shows 250:210.
        if (pump.due()) {
            rg_Velmora_MingLingJi::rg_SetTitleHint(op + QStringLiteral("文件 (") + QString::number(n) + u':' +
                                                   QString::number(n - j) + QStringLiteral(") ") +
                                                   plat::displayPath(row.name));
            if (percent >= 0)
                showButtonProgress(button, percent);
            plat::processPendingEvents();
        }
        // Only opening and locating pass the path to the shell; copying, exporting and viewing
        // take a long path as it is.
        const bool tooLong = (index == Open || index == Locate) && pathTooLongToHandOver(row.path);
        if (tooLong)
            failures.append(pathTooLongLine(row.path));
        // -1 matches no case, so a row with too long a path is noted as a failure and not counted
        // as a success.
        switch (tooLong ? -1 : index) {
        case Open:
            successes += rg_Velmora_MingLingJi::rg_OpenWithShell(row.path) != 0 ? 1 : 0;
            break;
        case Locate:
            successes += rg_Velmora_MingLingJi::rg_LocateInExplorer(row.path) != 0 ? 1 : 0;
            break;
        case CopyNames:
        case CopyPaths:
            if (!collected.isEmpty())
                collected.append(QStringLiteral("\r\n"));
            collected.append(plat::displayPath(
                index == CopyNames ? rg_Velmora_MingLingJi::rg_GetNameWithoutExtension(row.path) : row.path));
            ++successes;
            break;
        case Export:
            // Tests j and not whether the text is empty, as the copy does, because the byte order
            // mark is already in the array before the first path.
            if (j > 0)
                exported.append("\r\n");
            exported.append(plat::pathToBytes(row.path));
            ++successes;
            break;
        case View:
            viewed.append(row.path);
            ++successes;
            break;
        }
        // Copying and exporting are quick per row, so their progress changes only at every 10000th
        // success: with 25000 rows, the first value is 10000 * 100 / 25000 = 40.
        if (index == Open || index == Locate || index == View || (successes > 0 && successes % 10000 == 0))
            percent = qint32((j + 1) * 100 / n);
        // Looked at after the row's work, so a stopped run has always finished at least one row.
        // What was gathered up to then is still copied, exported or opened below.
        if (stop.load())
            break;
    }

    bool exportWritten = false;
    QString exportSyncError;  // the sync after the write failed: the list may not survive a power cut
    if (index == Export) {
        // Written whole through a temporary file: a failure leaves nothing under the export name. The
        // list names the user's files: readable by the owner only, in a folder that is never a link.
        exportWritten = !plat::privateProgramFolder(QStringLiteral("导出")).isEmpty() &&
                        plat::writeFileSafely(plat::OwnPath(exportPath), exported, true);
        // A failed sync is not a failed export: the file exists and the count stands. The error
        // text is fetched at once, before another call can replace it.
        if (exportWritten && !plat::lastWriteSynced())
            exportSyncError = plat::lastErrorText();
        // Rows gathered in memory do not count when no file was written, so the summary reports
        // none.
        if (!exportWritten)
            successes = 0;
    }
    // The summary is made before the boxes below open, so the time a user takes to answer them is
    // not part of the run.
    endResultRun(button, op, resultSummary(n, op, successes, startTick));
    if (!failures.isEmpty())
        resultBox(this, failureListText(op + QStringLiteral("失败："), failures), plat::MbOk);

    switch (index) {
    case CopyNames:
    case CopyPaths:
        plat::setClipboardText(collected);
        break;
    case Export:
        // This warning does not replace the normal ending: the exported file is still shown in its
        // folder afterwards.
        if (!exportSyncError.isEmpty())
            resultBox(this,
                      QStringLiteral("已导出到“%1”，但未能同步到磁盘（%2）。如果现在断电，导出的列表可能丢失。")
                          .arg(plat::displayPath(exportPath), exportSyncError),
                      plat::MbOk | plat::MbIconWarning);
        if (exportWritten)
            rg_Velmora_MingLingJi::rg_LocateInExplorer(exportPath);
        else
            resultBox(this, QStringLiteral("导出失败：") + plat::displayPath(exportPath), plat::MbOk);
        break;
    case View: {
        rg_DuoBiaoQianJiShiBenZhuChuangKouLei* editor = rg_GetTextEditorWindow();
        editor->rg_OpenFiles(viewed);
        // The editor may lie behind this window: the user asked to see the files, so it comes forward.
        plat::ui::bringToFront(*editor);
        break;
    }
    default:
        break;
    }
}

// --- delete -------------------------------------------------------------------------------------

void rg_ZhuChuangKouLei::rg_RunDelete(bool permanent)
{
    const QString op = QStringLiteral("删除");
    // As in rg_RunRowOperation, a caption other than the operation's name means a delete is
    // running. The press only asks for a stop, and the loop ends after the file in hand.
    if (rg_DeleteButton.rg_GetCaption() != op) {
        rg_DeleteButton.rg_SetCaption(QStringLiteral("停止中"));
        rg_DeleteStop = 1;
        return;
    }
    std::vector<SelectedRow> rows = takeSelectedRows();
    const qint64 n = qint64(rows.size());
    if (n == 0) {
        resultBox(this, QStringLiteral("请选择要删除的文件列表"), plat::MbOk);
        return;
    }
    const QString question =
        permanent ? QStringLiteral("你确定要直接删除选择的 ") + QString::number(n) +
                        QStringLiteral(" 个文件吗？(删除后无法恢复)")
                  : QStringLiteral("你确定要删除选择的 ") + QString::number(n) + QStringLiteral(" 个文件到回收站吗？");
    // Nothing has been changed before this answer, so a cancel needs no clean-up.
    if (resultBox(this, question, plat::MbOkCancel) != plat::IdOk)
        return;

    rg_DeleteButton.rg_SetCaption(QStringLiteral("停止"));
    rg_DeleteStop = 0;
    plat::ActiveRuns::Guard run(&rg_DeleteStop);
    const quint32 startTick = plat::tickCount();
    qint64 deleted = 0;
    // Highest row first, as the user saw them when confirming.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SelectedRow& a, const SelectedRow& b) { return a.row > b.row; });

    // Rows of deleted files go by their keys at the pump points: the rows may have moved meanwhile.
    std::vector<rg_VelmoraChaoLieKuang1::KeyedRow> gone;
    // Takes a whole batch of rows out in one list update, then empties the batch so that the same
    // keys are not passed again. It runs at each pump point and once more after the loop.
    auto removeGoneRows = [&] {
        rg_ResultList.removeRowsOfKeys(gone);
        gone.clear();
    };
    QStringList notDeleted;
    PumpPoints pump;
    qint32 percent = -1;
    // k starts at 1 and so counts the current row too: at the third of 8 rows the title shows 8:3
    // and the progress becomes 3 * 100 / 8 = 37. The last row gives 100.
    for (qint64 k = 1; k <= n; ++k) {
        const SelectedRow& row = rows[size_t(k - 1)];
        if (pump.due()) {
            // Has to come before the pending events are handled, so that a click among them does
            // not meet rows whose files are already deleted.
            removeGoneRows();
            rg_Velmora_MingLingJi::rg_SetTitleHint(QStringLiteral("删除文件 (") + QString::number(n) + u':' +
                                                   QString::number(k) + QStringLiteral(") ") +
                                                   plat::displayPath(row.name));
            // After a stop the progress is no longer drawn, which leaves the caption set by the
            // stopping press in place.
            if (percent >= 0 && !rg_DeleteStop.load())
                showButtonProgress(rg_DeleteButton, percent);
            plat::processPendingEvents();
        }
        bool ok = false;
        bool tooLong = false;  // told already
        QString error;
        // Only in the folder the row was listed in, when that is known.
        const plat::ListedEntry entry{row.path,
                                      m_listedFolders.find(rg_Velmora_MingLingJi::rg_GetParentPath(row.path))};
        if (permanent) {
            // Up to three attempts, ending at the first success. The move to the recycle bin is
            // tried once.
            for (int attempt = 0; attempt < 3 && !ok; ++attempt)
                ok = plat::removePathTree(entry, &error);
        } else if (pathTooLongToHandOver(row.path)) {
            // The file is left where it is; a path too long for the recycle bin does not turn into
            // a permanent delete.
            notDeleted.append(pathTooLongLine(row.path));
            tooLong = true;
        } else {
            ok = plat::moveToTrash(entry, &error);
        }
        if (!ok && !tooLong)
            notDeleted.append(plat::trashFailureLine(row.path, error));
        if (ok) {
            // Only rows whose file is gone are collected, so a failed one stays in the list and
            // can be tried again.
            gone.push_back({row.key, row.row});
            ++deleted;
        }
        percent = qint32(k * 100 / n);
        // Rows not reached because of a stop are not entered as failures; they show only as the
        // difference between the selected and the deleted count.
        if (rg_DeleteStop.load())
            break;
    }
    // Removes the rows deleted since the last pump point, also after a stop. It must precede the
    // column title, which prints the number of rows left.
    removeGoneRows();
    rg_ResultList.rg_SetColumnTitle(0, QStringLiteral("文件名 (") + QString::number(rg_ResultList.rowCount()) + u')');
    rg_ResultList.rg_DrawRows(-1, -1, 0, 0, 0, 0);
    endResultRun(rg_DeleteButton, op, resultSummary(n, op, deleted, startTick));

    if (!notDeleted.isEmpty()) {
        const QString heading = permanent ? QStringLiteral("删除失败：") : QStringLiteral("删除到回收站失败：");
        resultBox(this, failureListText(heading, notDeleted), plat::MbOk);
    }
}

}  // namespace rg_Quorin_app
