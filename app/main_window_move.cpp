// Moving and copying the selected rows' files to a folder, with the name-clash prompt.
#include "app/main_window.h"

#include "app/result_run.h"
#include "engine/dir_listing.h"
#include "platform/active_runs.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/held_folders.h"
#include "platform/message_box.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/removal_guard.h"
#include "platform/trash.h"
#include "tree/folder_browse.h"
#include "util/path_commands.h"
#include "util/ui/title_hint.h"

#include <QEventLoop>
#include <QScopeGuard>

#include <cerrno>

namespace rg_Quorin_app {

namespace {

// A batch of moves to another file system is synced and its sources deleted once it holds this
// many files or bytes: few syncs, and not much left to do twice should the program end meanwhile.
constexpr qsizetype kBatchFiles = 1000;
constexpr qint64 kBatchBytes = qint64(256) << 20;

enum class TargetState { Free, Taken, Unexaminable };

// Something is at the path, a dangling link included. What cannot be examined is neither free nor a
// clash to ask about: that file fails.
TargetState examineTarget(const QString& path)
{
    const plat::FileInfo info = plat::statPath(path, false);
    if (info.type == plat::FileType::Unknown)
        return TargetState::Unexaminable;
    return info.exists() ? TargetState::Taken : TargetState::Free;
}

}  // namespace

void rg_ZhuChuangKouLei::requestClashAbort()
{
    rg_ClashAbort = 1;
    if (m_clashLoop)
        m_clashLoop->quit();
}

void rg_ZhuChuangKouLei::rg_AnswerNameClash(qint32 answer)
{
    // Only a question that was asked takes an answer.
    if (!m_clashLoop)
        return;
    rg_ClashDontAsk = rg_NameClashDontAskCheck.rg_Checked;
    rg_ClashAnswer = answer;
    m_clashLoop->quit();
}

void rg_ZhuChuangKouLei::rg_CloseNameClash()
{
    if (!m_clashLoop)
        return;
    rg_ClashDontAsk = rg_NameClashDontAskCheck.rg_Checked;
    requestClashAbort();
}

void rg_ZhuChuangKouLei::promptNameClash(const QString& source, const QString& target, const QString& name)
{
    rg_ClashAnswer = -1;
    if (rg_NameClashDontAskCheck.rg_Checked) {
        rg_NameClashDontAskCheck.rg_Checked = 0;
        rg_NameClashDontAskCheck.rg_Redraw();
    }
    // A link there is replaced itself, never what it leads to: the question says what is there.
    const bool link = plat::statPath(target, false).type == plat::FileType::Symlink;
    rg_NameClashTargetLabel.rg_SetCaption(QStringLiteral("【目的文件名】") + plat::displayPath(name) +
                                          (link ? QStringLiteral("（链接，替换的是链接本身）") : QString()));
    rg_NameClashTargetLabel.setTagText(target);
    rg_NameClashSourceLabel.rg_SetCaption(QStringLiteral("【来源文件夹】") +
                                          plat::displayPath(rg_Velmora_MingLingJi::rg_GetParentPath(source)));
    rg_NameClashSourceLabel.setTagText(source);
    rg_NameClashPanel.show();
    rg_NameClashPanel.raise();
    if (!rg_ClashAbort) {
        QEventLoop loop;
        m_clashLoop = &loop;
        plat::execUntilQuit(loop);
        m_clashLoop = nullptr;
    }
    // The program is ending: nothing was answered.
    if (rg_ClashAnswer == -1)
        rg_ClashAbort = 1;
    rg_NameClashPanel.hide();
}

void rg_ZhuChuangKouLei::rg_RunMoveOrCopy(bool move)
{
    rg_VelmoraAnNiu1& button = move ? rg_MoveToButton : rg_CopyToButton;
    const QString caption = move ? QStringLiteral("移动到") : QStringLiteral("复制到");
    const QString verb = move ? QStringLiteral("移动") : QStringLiteral("复制");
    if (m_moveRunButton) {
        // One move or copy at a time: its own button ends it, the other one is not heard.
        if (m_moveRunButton == &button)
            requestClashAbort();
        return;
    }
    const std::vector<SelectedRow> rows = takeSelectedRows();
    const qint64 n = qint64(rows.size());
    if (n == 0) {
        resultBox(this, QStringLiteral("请选择要") + verb + QStringLiteral("的文件列表"), plat::MbOk);
        return;
    }
    m_moveRunButton = &button;
    const auto idle = qScopeGuard([this] { m_moveRunButton = nullptr; });
    const QString answer = rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_BrowseForFolder(
        verb + u' ' + QString::number(n) + QStringLiteral(" 个文件到选择的文件夹："), button.tagText(), 0);
    if (answer.isEmpty())
        return;
    const QString folder = rg_Velmora_MingLingJi::rg_RemoveTrailingBackslash(answer);
    button.setTagText(folder);

    rg_ClashDontAsk = 0;
    rg_ClashAbort = 0;
    rg_ClashAnswer = -1;
    button.rg_SetCaption(QStringLiteral("停止"));
    plat::ActiveRuns::Guard run([this] { requestClashAbort(); });
    const quint32 startTick = plat::tickCount();
    qint64 successes = 0;
    const qint32 folderColumn = rg_FolderColumn();
    // Rows of moved files change at the pump points, drawn once per batch, and only when one of
    // them is on the list's page: drawing the page costs more than moving a file.
    struct MovedRow {
        const SelectedRow* row;
        QString newName;  // empty: the name stays
    };
    std::vector<MovedRow> moved;
    auto updateMovedRows = [&] {
        if (moved.empty())
            return;
        const qint32 autoRedraw = rg_ResultList.rg_AutoRedraw.exchange(0);
        const qint32 top = rg_ResultList.rg_TopRow;
        const qint32 bottom = top + rg_ResultList.rg_RowsPerPage;
        bool onPage = false;
        for (const MovedRow& m : moved) {
            rg_ResultList.setCellTextOfKey(m.row->key, folderColumn, folder, m.row->row);
            if (!m.newName.isEmpty())
                rg_ResultList.setCellTextOfKey(m.row->key, 0, m.newName, m.row->row);
            if (!onPage) {
                const qint32 at = rg_ResultList.rowOfKey(m.row->key, m.row->row);
                onPage = at >= top && at < bottom;
            }
        }
        moved.clear();
        rg_ResultList.rg_AutoRedraw = autoRedraw;
        if (autoRedraw && onPage)
            rg_ResultList.rg_DrawRows(-1, -1, 0, 0, 0, 0);
    };
    // Files that failed, each with its reason: the count alone does not tell them.
    QStringList failures;
    // Moves to another file system wait for one sync of the target per batch; their rows count and
    // change only once their sources are deleted.
    rg_Velmora_MingLingJi::MoveBatch batch;
    std::vector<MovedRow> waiting;
    auto finishBatch = [&] {
        if (waiting.empty())
            return;
        QStringList reasons;
        const std::vector<bool> finished = batch.finish(&reasons);
        for (size_t i = 0; i < waiting.size() && i < finished.size(); ++i) {
            if (finished[i]) {
                ++successes;
                moved.push_back(waiting[i]);
            } else {
                failures.append(plat::trashFailureLine(waiting[i].row->path, reasons.value(qsizetype(i))));
            }
        }
        waiting.clear();
    };
    // Rows share a few folders: each is opened once and held for all its rows, and each row is still
    // taken in its folder only while its path leads there.
    plat::HeldFolders heldFolders;
    PumpPoints pump;
    qint32 percent = -1;
    for (qint64 j = 0; j < n; ++j) {
        const SelectedRow& row = rows[size_t(j)];
        if (pump.due()) {
            updateMovedRows();
            rg_Velmora_MingLingJi::rg_SetTitleHint(verb + QStringLiteral("文件 (") + QString::number(n) + u':' +
                                                   QString::number(n - j) + QStringLiteral(") ") +
                                                   plat::displayPath(row.name));
            if (percent >= 0)
                showButtonProgress(button, percent);
            plat::processPendingEvents();
        }
        if (pathTooLongToHandOver(row.path)) {
            failures.append(pathTooLongLine(row.path));
            percent = qint32((j + 1) * 100 / n);
            continue;
        }
        const QString name = rg_Velmora_MingLingJi::rg_GetFileName(row.path);
        const QString direct = plat::joinPath(folder, name);
        QString target = direct;
        bool replace = false;
        bool done = false;
        TargetState state = TargetState::Free;
        // Every step takes the file in the folder the row was listed in, as its delete would.
        const plat::ListedEntry entry{row.path,
                                      m_listedFolders.find(rg_Velmora_MingLingJi::rg_GetParentPath(row.path))};
        if (move) {
            // Within one file system a move to a free name is one rename that never replaces: it
            // answers the existence test as well. A move takes its source away as a delete would:
            // the guard judges the entry the rename acts on.
            plat::RemovalGuardVerdict guard;
            QString refusal;
            done = plat::renameGuardedNoReplace(entry, plat::UserPath(direct), &guard, &refusal, &heldFolders);
            if (!done && !refusal.isEmpty()) {
                // Guarded, or not in the folder it was listed in any more.
                failures.append(plat::trashFailureLine(row.path, refusal));
                percent = qint32((j + 1) * 100 / n);
                continue;
            }
            if (!done)
                state = plat::lastError() == EEXIST ? TargetState::Taken : examineTarget(direct);
        } else {
            state = examineTarget(direct);
        }
        if (state == TargetState::Unexaminable) {
            failures.append(plat::trashFailureLine(row.path, QStringLiteral("无法检查目标文件")));
            percent = qint32((j + 1) * 100 / n);
            continue;
        }
        if (state == TargetState::Taken) {
            // What waits is finished first: the question may wait long, and the answer may touch a
            // name a waiting copy holds.
            finishBatch();
            if (rg_ClashDontAsk == 0 || rg_ClashAnswer == -1) {
                // The title names the file the panel asks about, not the one of the last pump point.
                rg_Velmora_MingLingJi::rg_SetTitleHint(verb + QStringLiteral("文件 (") + QString::number(n) + u':' +
                                                       QString::number(n - j) + QStringLiteral(") ") +
                                                       plat::displayPath(row.name));
                promptNameClash(row.path, direct, name);
                if (rg_ClashAbort)
                    break;
            }
            if (rg_ClashAnswer == 2)
                continue;  // skipped: neither counted nor progress
            if (rg_ClashAnswer == 0) {
                replace = true;
            } else {
                rg_Velmora_MingLingJi::FreeNameProbe probe;
                probe.keepGoing = [&] {
                    if (pump.due())
                        plat::processPendingEvents();
                    return !rg_ClashAbort;
                };
                const rg_Velmora_MingLingJi::FreeName free = rg_Velmora_MingLingJi::freeNameBeside(direct, probe);
                if (free.end == rg_Velmora_MingLingJi::FreeNameEnd::Stopped)
                    break;
                if (free.path.isEmpty()) {
                    failures.append(
                        plat::trashFailureLine(row.path, rg_Velmora_MingLingJi::freeNameFailureText(free.end)));
                    percent = qint32((j + 1) * 100 / n);
                    continue;
                }
                target = free.path;
            }
        }
        // The row names the file it moved, under its new name after an automatic rename.
        const MovedRow movedRow{&row, target != direct ? rg_Velmora_MingLingJi::rg_GetFileName(target) : QString()};
        // Without the answer to replace, a target that appeared meanwhile makes the transfer fail.
        bool waitingNow = false;
        if (!done && move) {
            const auto step = batch.move(entry, plat::UserPath(target), replace, &heldFolders);
            done = step == rg_Velmora_MingLingJi::MoveBatch::Step::Done;
            waitingNow = step == rg_Velmora_MingLingJi::MoveBatch::Step::Waiting;
            if (waitingNow)
                waiting.push_back(movedRow);
        } else if (!done) {
            done = rg_Velmora_MingLingJi::rg_CopyOrMovePath(entry, plat::UserPath(target), move, replace,
                                                            &heldFolders) == 1;
        }
        if (!done && !waitingNow)
            failures.append(plat::trashFailureLine(row.path, rg_Velmora_MingLingJi::lastTransferFailure()));
        if (done) {
            ++successes;
            if (move)
                moved.push_back(movedRow);
        }
        if (batch.waiting() >= kBatchFiles || batch.waitingBytes() >= kBatchBytes)
            finishBatch();
        percent = qint32((j + 1) * 100 / n);
        if (rg_ClashAbort)
            break;
    }
    finishBatch();
    updateMovedRows();
    endResultRun(button, caption, resultSummary(n, verb, successes, startTick));
    if (!failures.isEmpty())
        resultBox(this, failureListText(verb + QStringLiteral("失败："), failures), plat::MbOk);
}

}  // namespace rg_Quorin_app
