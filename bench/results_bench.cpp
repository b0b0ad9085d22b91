// Times the result operations of the real main window (offscreen) on N rows, from the press to
// the summary: "复制路径" and "导出" of all rows, and the permanent delete of 50 000 selected
// rows beside `xargs -0 rm -f` on the same files. The tree of N files is made once in the
// temporary folder and reused; the files to delete are made again before every run.
//
//   results_bench [N] [--runs K]
#include "app/main_window.h"
#include "bench_support.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/shell_open.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>

using namespace rg_Quorin_app;
using benchsupport::Clock;

namespace {

// File i lives in folder i / 1000: file 12345 is d0012/file_0012345.txt.
constexpr int kPerFolder = 1000;
constexpr int kDeleted = 50000;

QString folderOf(const QString& root, int i)
{
    return root + QStringLiteral("/d%1").arg(i / kPerFolder, 4, 10, QLatin1Char('0'));
}
QString nameOf(int i) { return QStringLiteral("file_%1.txt").arg(i, 7, 10, QLatin1Char('0')); }

// Can run again over a folder that is partly or wholly there: missing files are created and
// existing ones are cut to zero length. The first failure ends it with false and leaves what was
// already made.
bool makeFiles(const QString& root, int n)
{
    for (int i = 0; i < n; ++i) {
        // True at 0, 1000, 2000 and so on, so each folder exists before its first file is opened.
        if (i % kPerFolder == 0 && !plat::makeFolderChain(plat::UserPath(folderOf(root, i))))
            return false;
        const QByteArray path = plat::pathToBytes(plat::joinPath(folderOf(root, i), nameOf(i)));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// N rows of the tree; with deleteRoot, every fourth row (up to kDeleted) names a file there.
void fillRows(rg_ZhuChuangKouLei& w, const QString& treeRoot, int n, const QString& deleteRoot)
{
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    list.rg_ClearRows();
    list.rg_AutoRedraw = 0;
    int deleted = 0;
    for (int i = 0; i < n; ++i) {
        // Taking every fourth row scatters the doomed rows through the list instead of putting
        // them in one block.
        const bool del = !deleteRoot.isEmpty() && i % 4 == 0 && deleted < kDeleted;
        // Doomed rows are numbered on their own, without gaps, to match what makeFiles creates:
        // row 8 is the third one and names file 2 under deleteRoot, while row 9 names file 9 of
        // the tree.
        const int index = del ? deleted++ : i;
        const QString folder = folderOf(del ? deleteRoot : treeRoot, index);
        list.rg_AddRow(nameOf(index), 0, 0, u"0 B", u"2025-01-13 09:30:05", u"0", folder);
    }
    list.rg_AutoRedraw = 1;
    list.rg_LayoutAndRedraw(0, 0);
}

// Fires the button's event directly, so the time covers what the handler does before it returns.
// Mode 0 is a left click, any other value a right click.
double timePress(rg_VelmoraAnNiu1& button, qint64 mode = 0)
{
    const auto start = Clock::now();
    if (mode == 0)
        button.rg_Clicked.fire(&button, 0);
    else
        button.rg_RightClicked.fire(&button, 0);
    return benchsupport::msSince(start);
}

}  // namespace

int main(int argc, char** argv)
{
    int n = 200000;
    int runs = 3;
    // Anything but --runs with a value is read as N and raised to at least 50 000; text that is no
    // number counts as 0 and so gives 50 000.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            n = std::max(kDeleted, std::atoi(argv[i]));
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const QString base = QDir::tempPath() + QStringLiteral("/pellidor_results_bench");
    const QString home = base + QStringLiteral("/home");
    plat::makeFolderChain(plat::UserPath(home));
    ::setenv("PELLIDOR_HOME", plat::pathToBytes(home).constData(), 1);
    // Qt picks its platform plugin here, so QT_QPA_PLATFORM has to be set earlier.
    QApplication app(argc, argv);

    const QString tree = base + QStringLiteral("/tree%1").arg(n);
    // Written only after the last file, so an interrupted build is done again on the next start. N
    // is part of the folder name, which keeps trees of different sizes apart.
    const QString marker = tree + QStringLiteral("/.complete");
    if (!plat::pathExists(marker)) {
        std::printf("making %d files in %s ...\n", n, qPrintable(tree));
        if (!makeFiles(tree, n) || !plat::writeFileSafely(plat::OwnPath(marker), "1")) {
            std::fprintf(stderr, "cannot make the tree\n");
            return 1;
        }
    }
    // Answers every message box with OK, so no run waits for a user.
    plat::setMessageBoxHandler([](const plat::MessageBoxRequest&) { return plat::IdOk; });
    plat::setFileManagerForTesting([](const QList<QByteArray>&) { return true; });

    rg_ZhuChuangKouLei w;
    if (!w.rg_CreateMainWindow())
        return 1;
    fillRows(w, tree, n, QString());
    // One selection serves all the copy and export runs below.
    w.rg_SelectAllButton.rg_Clicked.fire(&w.rg_SelectAllButton, 0);

    std::vector<double> copyTimes, exportTimes, deleteTimes, rmTimes;
    for (int r = 0; r < runs; ++r) {
        copyTimes.push_back(timePress(w.rg_CopyPathsButton));
        exportTimes.push_back(timePress(w.rg_ExportButton));
    }
    const qsizetype copied = plat::recordedClipboardText().size();

    const QString del = base + QStringLiteral("/delete");
    const std::string listFile = plat::pathToBytes(base + QStringLiteral("/delete.list")).toStdString();
    // The files are made twice per round, because xargs removes the first set and the window needs
    // its own.
    for (int r = 0; r < runs; ++r) {
        // The peer: the same files, removed by xargs -0 rm -f from a list of their paths.
        if (!makeFiles(del, kDeleted))
            return 1;
        QByteArray list;
        // The zero byte after each path is the separator that xargs -0 expects.
        for (int i = 0; i < kDeleted; ++i)
            list += plat::pathToBytes(plat::joinPath(folderOf(del, i), nameOf(i))) + '\0';
        plat::writeFileSafely(plat::OwnPath(plat::pathFromBytes(QByteArray::fromStdString(listFile))), list);
        long ignored = 0;
        // rm prints nothing, so the echo supplies the count that the helper reads.
        rmTimes.push_back(benchsupport::timeCountingCommand("xargs -0 rm -f < \"$1\"; echo 0", listFile, ignored));
        if (!makeFiles(del, kDeleted))
            return 1;
        // Refilled each round, since the previous delete took rows out of the list.
        fillRows(w, tree, n, del);
        QList<qint32> selected;
        // The step must stay equal to the i % 4 test in fillRows; otherwise the selection would
        // cover rows of the kept tree, and the permanent delete would remove its files.
        for (int i = 0; i < n && selected.size() < kDeleted; i += 4)
            selected.append(i);
        w.rg_ResultList.setSelectedRows(selected);
        // Mode 1 sends the right click, which is the permanent delete.
        deleteTimes.push_back(timePress(w.rg_DeleteButton, 1));
        if (w.rg_ResultList.rowCount() != n - kDeleted)
            std::fprintf(stderr, "delete left %d rows, expected %d\n", w.rg_ResultList.rowCount(), n - kDeleted);
    }

    std::printf("rows: %d (copied %lld characters)\n", n, static_cast<long long>(copied));
    std::printf("复制路径 all rows: %8.1f ms (goal < 1000)\n", benchsupport::median(copyTimes));
    std::printf("导出 all rows:     %8.1f ms (goal < 1000)\n", benchsupport::median(exportTimes));
    // Medians keep one slow run from deciding the ratio: 300 ms against 200 ms gives 1.50, just
    // within the goal.
    const double program = benchsupport::median(deleteTimes);
    const double peer = benchsupport::median(rmTimes);
    std::printf("delete %d rows:  %8.1f ms, xargs -0 rm -f %8.1f ms, ratio %.2f (goal <= 1.5)\n", kDeleted, program,
                peer, peer > 0 ? program / peer : 0.0);
    return 0;
}
