// Times "复制到" and "移动到" of the real main window (offscreen) from the press to the summary, with
// the folder answered through the modal seam, beside the system's tools on the same files: copy
// against `cp --preserve=mode,timestamps`, move against `mv` (followed by `sync -f` on the target
// when it is another file system, since the program syncs a cross-device move before it deletes
// its sources). Data: 10 000 small files (0.1 to 8 KB in 10 folders) and one 2 GiB file, made once
// in the temporary folder. Each case: warm, median of the runs; into a folder of the same file
// system and into one of another (--other DIR, default /dev/shm; skipped when it is the same).
// The data set is kept between runs in a folder of this user's only; every run works in private
// temporary folders of its own (made with mkdtemp, removed at the end), and no path is spliced
// into a shell command: the tools get them as arguments.
//
//   move_bench [--runs K] [--other DIR] [--small-only | --big-only] [--move-only] [--same-only]
#include "app/main_window.h"
#include "bench_support.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "tree/folder_browse.h"
#include "util/ui/title_hint.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace rg_Quorin_app;
using benchsupport::Clock;

namespace {

constexpr int kSmallFiles = 10000;
constexpr int kFolders = 10;
constexpr qint64 kBigSize = qint64(2) << 30;

bool writeBytes(const QString& path, const char* data, size_t size)
{
    const int fd = ::open(plat::pathToBytes(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = plat::writeAllToDescriptor(fd, data, qsizetype(size));
    return ::close(fd) == 0 && ok;
}

bool makeData(const QString& small, const QString& big)
{
    std::mt19937 random(7);
    std::vector<char> block(size_t(1) << 20);
    for (char& c : block)
        c = char(random());
    for (int i = 0; i < kSmallFiles; ++i) {
        const QString folder = small + QStringLiteral("/d%1").arg(i % kFolders);
        if (i < kFolders && !plat::makeFolderChain(plat::UserPath(folder)))
            return false;
        const size_t size = 100 + random() % 8092;
        if (!writeBytes(folder + QStringLiteral("/file_%1.bin").arg(i, 5, 10, QLatin1Char('0')), block.data() + i,
                        size))
            return false;
    }
    if (!plat::makeFolderChain(plat::UserPath(big)))
        return false;
    const int fd = ::open(plat::pathToBytes(big + QStringLiteral("/big.bin")).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (qint64 written = 0; written < kBigSize && ok; written += qint64(block.size())) {
        block[0] = char(written >> 20);  // no two blocks alike
        ok = plat::writeAllToDescriptor(fd, block.data(), qsizetype(block.size()));
    }
    return ::close(fd) == 0 && ok;
}

// The regular files below the folder, one level of sub-folders deep or directly in it.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        out.append(folder + u'/' + name);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (const QString& name : QDir(folder + u'/' + sub).entryList(QDir::Files, QDir::Name))
            out.append(folder + u'/' + sub + u'/' + name);
    return out;
}

void fillRows(rg_ZhuChuangKouLei& w, const QStringList& files)
{
    rg_VelmoraChaoLieKuang1& list = w.rg_ResultList;
    list.rg_ClearRows();
    for (const QString& path : files) {
        const qsizetype slash = path.lastIndexOf(u'/');
        list.rg_AddRow(QStringView(path).mid(slash + 1), 0, 0, u"0 B", u"2025-01-13 09:30:05", u"0",
                       QStringView(path).left(slash));
    }
    w.rg_SelectAllButton.rg_Clicked.fire(&w.rg_SelectAllButton, 0);
}

// Runs the script with the paths as $1, $2, ...; its wall time in ms.
double runScript(const char* script, const QStringList& paths)
{
    std::vector<std::string> args;
    for (const QString& path : paths)
        args.push_back(plat::pathToBytes(path).toStdString());
    long ignored = 0;
    return benchsupport::timeCountingCommand(script, args, ignored);
}

// A new folder of this user's only (mode 0700) under parent; empty when it cannot be made.
QString privateFolder(const QString& parent)
{
    QByteArray pattern = plat::pathToBytes(parent) + "/pellidor_move_bench.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return QString();
    return plat::pathFromBytes(pattern);
}

// The data set's folder: kept between runs, made for this user alone, and used only when it is
// a real folder (not a link) of this user's that nobody else may write.
QString dataFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/pellidor_move_bench_data_%1").arg(::getuid());
    const QByteArray bytes = plat::pathToBytes(folder);
    ::mkdir(bytes.constData(), 0700);
    struct stat st {};
    if (::lstat(bytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0077) != 0)
        return QString();
    return folder;
}

QString titleHint(const QWidget& w)
{
    const QString title = w.windowTitle();
    const qsizetype at = title.indexOf(QStringLiteral(" - "));
    return at < 0 ? QString() : title.mid(at + 3);
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    QString other = QStringLiteral("/dev/shm");
    bool small = true, big = true, copies = true, otherCases = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--other" && i + 1 < argc)
            other = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--small-only")
            big = false;
        else if (a == "--big-only")
            small = false;
        else if (a == "--move-only")
            copies = false;
        else if (a == "--same-only")
            otherCases = false;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const QString base = privateFolder(QDir::tempPath());
    const QString data = dataFolder();
    if (base.isEmpty() || data.isEmpty()) {
        std::fprintf(stderr, "cannot make a private folder in %s\n", qPrintable(QDir::tempPath()));
        return 1;
    }
    plat::makeFolderChain(plat::UserPath(base + QStringLiteral("/home")));
    ::setenv("PELLIDOR_HOME", plat::pathToBytes(base + QStringLiteral("/home")).constData(), 1);
    QApplication app(argc, argv);

    if (!plat::pathExists(data + QStringLiteral("/.complete"))) {
        std::printf("making the data in %s ...\n", qPrintable(data));
        runScript("rm -rf -- \"$1\"/small \"$1\"/big; echo 0", {data});
        if (!makeData(data + QStringLiteral("/small"), data + QStringLiteral("/big")) ||
            !plat::writeFileSafely(plat::OwnPath(data + QStringLiteral("/.complete")), "1")) {
            std::fprintf(stderr, "cannot make the data\n");
            return 1;
        }
    }
    struct stat a, b;
    const bool otherFs = ::stat(plat::pathToBytes(other).constData(), &b) == 0 &&
                         ::stat(plat::pathToBytes(base).constData(), &a) == 0 && a.st_dev != b.st_dev;
    if (!otherFs)
        std::printf("%s is not another file system: those cases are skipped\n", qPrintable(other));

    plat::setMessageBoxHandler([](const plat::MessageBoxRequest&) { return plat::IdOk; });
    QString answer;
    Clock::time_point answered;  // when the folder chooser, open, took its answer
    plat::setModalHandler([&answer, &answered](const plat::ModalRequest& r) {
        if (auto* browse =
                dynamic_cast<rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraLiuLanWenJianGaLei*>(r.subject)) {
            browse->rg_Result = answer;
            answered = Clock::now();
        }
        return 0;
    });
    rg_ZhuChuangKouLei w;
    if (!w.rg_CreateMainWindow())
        return 1;

    // Each case works on base/src (a copy of the data set made before timing) into a target.
    struct Case {
        const char* what;
        QString set;
        bool move;
        bool otherFs;
    };
    std::vector<Case> cases;
    for (const QString& set : {QStringLiteral("small"), QStringLiteral("big")}) {
        if ((set == u"small" && !small) || (set == u"big" && !big))
            continue;
        for (const bool move : {false, true})
            for (const bool far : {false, true})
                if ((!far || (otherFs && otherCases)) && (move || copies))
                    cases.push_back({move ? "move" : "copy", set, move, far});
    }
    const QString work = base + QStringLiteral("/work");
    plat::makeFolderChain(plat::UserPath(work));
    const QString farWork = otherFs ? privateFolder(other) : QString();
    if (otherFs && farWork.isEmpty()) {
        std::fprintf(stderr, "cannot make a private folder in %s\n", qPrintable(other));
        return 1;
    }
    // "program": press to summary; "after chooser": from the chooser's answer to the summary (the
    // chooser lists the folders along the remembered path, whose cost depends on their siblings).
    std::printf("%-6s %-5s %-5s %12s %14s %12s %7s %7s\n", "set", "op", "fs", "program ms", "after chooser", "tool ms",
                "ratio", "ratio2");
    for (const Case& c : cases) {
        const QString root = c.otherFs ? farWork : work;
        std::vector<double> program, transfer, tool;
        for (int r = 0; r < runs * 2; ++r) {
            const bool ours = r % 2 == 0;
            // Fresh sources (moved away by a move) and an empty target: not timed.
            runScript("rm -rf -- \"$1\"/dst \"$2\"/src; echo 0", {root, work});
            plat::makeFolderChain(plat::UserPath(root + QStringLiteral("/dst")));
            runScript("cp -r --preserve=mode,timestamps -- \"$1\" \"$2\"/src; sync; echo 0",
                      {data + u'/' + c.set, work});
            const QStringList files = filesBelow(work + QStringLiteral("/src"));
            if (ours) {
                fillRows(w, files);
                answer = root + QStringLiteral("/dst");
                rg_VelmoraAnNiu1& button = c.move ? w.rg_MoveToButton : w.rg_CopyToButton;
                const auto start = Clock::now();
                button.rg_Clicked.fire(&button, 0);
                program.push_back(benchsupport::msSince(start));
                transfer.push_back(benchsupport::msSince(answered));
                const QString expected = QStringLiteral("成功了 %1 个").arg(files.size());
                if (!titleHint(w).contains(expected))
                    std::fprintf(stderr, "unexpected summary: %s\n", qPrintable(titleHint(w)));
            } else {
                // The tool gets both folders under one root: $1/src is always on the first file
                // system, the target is under the case's root.
                const QString glob = c.set == u"small" ? QStringLiteral("d*/*") : QStringLiteral("*");
                QString script = (c.move ? QStringLiteral("mv -- \"$1\"/src/")
                                         : QStringLiteral("cp --preserve=mode,timestamps -- \"$1\"/src/")) +
                                 glob + QStringLiteral(" \"$2\"/dst/");
                if (c.move && c.otherFs)
                    script += QStringLiteral(" && sync -f \"$2\"/dst/");
                script += QStringLiteral("; echo 0");
                tool.push_back(runScript(qPrintable(script), {work, root}));
            }
        }
        const double p = benchsupport::median(program), a = benchsupport::median(transfer),
                     t = benchsupport::median(tool);
        std::printf("%-6s %-5s %-5s %12.1f %14.1f %12.1f %7.2f %7.2f\n", qPrintable(c.set), c.what,
                    c.otherFs ? "other" : "same", p, a, t, t > 0 ? p / t : 0.0, t > 0 ? a / t : 0.0);
        // Each run's pair, program and tool, for a look at the spread.
        for (size_t i = 0; i < program.size() && i < tool.size(); ++i)
            std::printf("    run %zu: %.1f (%.1f) / %.1f\n", i + 1, program[i], transfer[i], tool[i]);
        std::fflush(stdout);
    }
    runScript("rm -rf -- \"$1\"; echo 0", {base});
    if (!farWork.isEmpty())
        runScript("rm -rf -- \"$1\"; echo 0", {farWork});
    return 0;
}
