// The filter run of the real main window (offscreen) over a large tree, beside the standard tools:
// name filter against find -iname (names match without regard to case), content keyword against
// rg and grep (case as theirs: sensitive unless --ignore-case), MD5 duplicates against jdupes, whose
// groups are compared with ours. Ours and the peers run in turn, several rounds after one warm-up
// each; every figure is the median with the lowest and highest run. Each run of the window is a
// child process of its own, timed whole (start to exit, as the peers are) and from the start
// button's press to the run's end; its peak memory is that of the whole program for that run, and
// its processor time over the run divided by the run's wall time is how many cores it kept busy.
//
//   filter_bench [N] [--runs R] [--only name,content,md5] [--ignore-case] [--layers] [--first-start]
//                             makes (once, reused) a tree of N files (default 200 000, ~1 GiB)
//                             in the temporary folder and runs every mode on it (R rounds, 5)
//   filter_bench --root DIR (--name PAT | --content KW | --md5) [--list FILE] [--runs R] [--stop-at MS]
//                             the same for one mode on an existing tree; FILE receives the paths
//                             the window listed, one a line (MD5: the groups, parted by empty lines),
//                             and FILE.<peer>-only / FILE.<peer>-misses the differences of each peer;
//                             --stop-at also presses the start button again MS after the start and
//                             prints how long the run took to end after that press
//
// The peers search what ours searches as far as their flags allow: rg with --no-ignore --hidden
// (reported beside rg's default run, which leaves out hidden and ignored files). After the timed
// runs each peer runs once more for its listing, which is held against ours both ways: the files it
// lists that ours does not, and those ours lists that it does not, with a few of each.
//
// The whole time leaves out the child's export of its listing for the check (the groups of an MD5
// run take some ms to gather from the window's rows).
//
// Each child's program folder is new (no settings of an earlier run) but holds the icon cache the
// first (warm-up) run wrote, as on a user's every start after the first; --first-start leaves it out,
// so every run also renders its icons and writes the cache at its close.
//
// --layers adds "read-ahead layer only": the tree walked as the run does and every file's text
// read through the read-ahead layer, testing the keyword with the fast finder on this thread, as
// the content filter's per-file step does (and the same by rg_ReadText on one thread).
#include "app/startup.h"
#include "bench/bench_support.h"
#include "engine/dir_listing.h"
#include "engine/encodings.h"
#include "engine/fast_finder.h"
#include "engine/text_read_ahead.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "platform/ui/scale.h"
#include "tree/folder_browse.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rg_Velmora_MingLingJi;
using namespace rg_Quorin_app;

namespace {

// The keyword planted in names and contents; no other text of the tree holds its characters.
const QString kKeyword = QStringLiteral("琥珀钥匙");
constexpr int kTreeVersion = 1;
constexpr int kFilesPerFolder = 200;
constexpr int kFoldersPerTop = 25;

// ---------------------------------------------------------------------------------------------
// The deterministic tree.

quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

enum class Kind { Empty, Binary, Utf8, Gbk, Utf16, Ascii };

Kind kindOf(qint64 i)
{
    const int r = int(mix(quint64(i) * 3 + 1) % 100);
    if (r < 2)
        return Kind::Empty;
    if (r < 12)
        return Kind::Binary;
    if (r < 52)
        return Kind::Utf8;
    if (r < 72)
        return Kind::Gbk;
    if (r < 82)
        return Kind::Utf16;
    return Kind::Ascii;
}

// Files i % 50 == 7 and i % 100 == 33 are exact copies of the first file of their block of 50
// (100), so groups of two and three copies sit in one folder.
qint64 sourceOf(qint64 i)
{
    if (i % 50 == 7)
        return i - 7;
    if (i % 100 == 33)
        return i - 33;
    return i;
}

bool isText(Kind k) { return k == Kind::Utf8 || k == Kind::Gbk || k == Kind::Utf16 || k == Kind::Ascii; }
bool nameHasKeyword(qint64 i) { return i % 997 == 3; }
// The keyword is planted in the text files i % 1009 == 11 (and so in their copies).
bool contentHasKeyword(qint64 i)
{
    const qint64 s = sourceOf(i);
    return s % 1009 == 11 && isText(kindOf(s)) && kindOf(s) != Kind::Empty;
}

QString folderOf(const QString& root, qint64 i)
{
    const qint64 folder = i / kFilesPerFolder;
    return QStringLiteral("%1/d%2/s%3")
        .arg(root)
        .arg(folder / kFoldersPerTop, 3, 10, QChar(u'0'))
        .arg(folder % kFoldersPerTop, 2, 10, QChar(u'0'));
}

QString nameOf(qint64 i)
{
    const Kind k = kindOf(sourceOf(i));
    const char* ext = k == Kind::Binary ? ".bin" : (k == Kind::Empty ? ".dat" : ".txt");
    QString n = QStringLiteral("f%1").arg(i, 6, 10, QChar(u'0'));
    if (nameHasKeyword(i))
        n += u'_' + kKeyword;
    return n + QLatin1String(ext);
}

const QStringList& phrases()
{
    static const QStringList p = {
        QStringLiteral("今天天气很好，我们一起去公园散步。"),
        QStringLiteral("文件整理工具可以帮助用户快速找到需要的资料。"),
        QStringLiteral("春眠不觉晓，处处闻啼鸟。"),
        QStringLiteral("数据处理的速度取决于磁盘和内存。"),
        QStringLiteral("会议记录：下周三下午两点在三楼开会。"),
        QStringLiteral("请把报告发到我的邮箱，谢谢！"),
        QStringLiteral("山不在高，有仙则名；水不在深，有龙则灵。"),
        QStringLiteral("第二章　市场分析与预测\r\n"),
        QStringLiteral("Version 2.6 更新说明：修复了若干问题。\n"),
        QStringLiteral("电话：010-12345678 地址：北京市海淀区"),
    };
    return p;
}

const char* const kWords[] = {"alpha ", "beta ",   "gamma ", "delta ", "report ", "system ", "file ",  "data ",
                              "index ", "value\n", "quick ", "brown ", "lazy ",   "dog ",    "jumps ", "over\r\n"};

QByteArray encodeAs(Kind k, const QString& text)
{
    switch (k) {
    case Kind::Gbk:
        return plat::encodeCharset(text, "GBK", nullptr);
    case Kind::Utf16:
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    default:
        return text.toUtf8();
    }
}

QByteArray contentOf(qint64 i)
{
    const qint64 s = sourceOf(i);
    const Kind k = kindOf(s);
    quint64 h = mix(quint64(s) * 7 + 5);
    const auto next = [&] { return h = mix(h); };
    QByteArray out;
    if (k == Kind::Empty)
        return out;
    if (k == Kind::Binary) {
        // Sizes of 4 or 8 KiB: many files of one size that differ.
        const qsizetype size = (next() % 2 + 1) * 4096;
        out.resize(size);
        for (qsizetype j = 0; j < size; j += 8) {
            const quint64 v = next();
            std::memcpy(out.data() + j, &v, 8);
        }
        out[3] = 0;  // a zero byte near the start, as executables have
        return out;
    }
    const qsizetype target = qsizetype(1024 + next() % (9 * 1024));
    QString text;
    if (k == Kind::Ascii) {
        QByteArray ascii;
        while (ascii.size() < target)
            ascii += kWords[next() % 16];
        text = QString::fromLatin1(ascii);
    } else {
        const qsizetype units = k == Kind::Utf8 ? target / 3 : target / 2;
        while (text.size() < units)
            text += phrases()[int(next() % quint64(phrases().size()))];
    }
    if (s % 1009 == 11)
        text.insert(text.size() / 2, kKeyword);
    out = encodeAs(k, text);
    if (k == Kind::Utf16)
        out.prepend("\xFF\xFE", 2);
    return out;
}

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(plat::pathToBytes(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    return ::close(fd) == 0 && ok;
}

QString treeRoot(qint64 n) { return QDir::tempPath() + QStringLiteral("/pellidor-filter-bench-%1").arg(n); }

// Makes the tree unless a finished one of this version is there.
bool makeTree(const QString& root, qint64 n)
{
    const QString stamp = root + QStringLiteral(".done");
    const QByteArray want = QByteArray::number(kTreeVersion) + ' ' + QByteArray::number(n);
    QByteArray have;
    if (plat::readWholeFile(stamp, have) == plat::ReadStatus::Ok && have == want)
        return true;
    std::printf("making the tree of %lld files in %s ...\n", qlonglong(n), qPrintable(root));
    std::fflush(stdout);
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), root});
    const auto start = benchsupport::Clock::now();
    qint64 bytes = 0;
    for (qint64 i = 0; i < n; ++i) {
        if (i % kFilesPerFolder == 0 && !plat::makeFolderChain(plat::UserPath(folderOf(root, i))))
            return false;
        const QByteArray content = contentOf(i);
        bytes += content.size();
        if (!writeWhole(folderOf(root, i) + u'/' + nameOf(i), content))
            return false;
    }
    ::sync();
    std::printf("made %lld files, %.2f GiB, in %.1f s\n", qlonglong(n), double(bytes) / (1 << 30),
                benchsupport::msSince(start) / 1000);
    return writeWhole(stamp, want);
}

struct Expected {
    qint64 names = 0, contents = 0, duplicates = 0;
    qint64 contentByKind[6] = {};
};

Expected expectedOf(qint64 n)
{
    Expected e;
    QHash<qint64, int> groupSize;
    for (qint64 i = 0; i < n; ++i) {
        e.names += nameHasKeyword(i);
        if (contentHasKeyword(i)) {
            ++e.contents;
            ++e.contentByKind[int(kindOf(sourceOf(i)))];
        }
        if (kindOf(sourceOf(i)) != Kind::Empty)
            ++groupSize[sourceOf(i)];
    }
    for (int size : std::as_const(groupSize))
        e.duplicates += size > 1 ? size : 0;
    return e;
}

// ---------------------------------------------------------------------------------------------
// One run in a child process.

double peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024;
}

void click(QWidget* w)
{
    const QPointF pos = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

void choose(rg_VelmoraXuanZhongKuang1& option)
{
    if (!option.rg_Checked)
        click(&option);
    if (!option.rg_Checked)
        std::fprintf(stderr, "filter_bench: the option \"%s\" did not take the click\n",
                     qPrintable(option.rg_GetCaption()));
}

void writeLines(const QString& file, const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += plat::pathToBytes(l) + '\n';
    writeWhole(file, out);
}

void setCheck(rg_VelmoraXuanZhongKuang1& box, bool on)
{
    if ((box.rg_Checked != 0) != on)
        click(&box);
}

// Processor time of the whole process (every thread), ms.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The duplicate groups of a listing as one canonical text: each group's paths sorted, one a line,
// groups sorted and parted by an empty line.
QByteArray canonicalGroups(QList<QStringList> groups)
{
    for (QStringList& g : groups)
        g.sort();
    std::sort(groups.begin(), groups.end(),
              [](const QStringList& a, const QStringList& b) { return a.at(0) < b.at(0); });
    QByteArray out;
    for (const QStringList& g : std::as_const(groups)) {
        for (const QString& p : g)
            out += plat::pathToBytes(p) + '\n';
        out += '\n';
    }
    return out;
}

// The window: panels set as a user sets them, the folder question answered with the root, a press
// on the start button; prints "press-to-done-ms rows peak-MB ran cpu-ms export-ms stop-to-end-ms
// chosen-to-done-ms" (-1 where there was no stop or no browse window) and the final title. The
// processor time is that of the whole process between the press and the end of the run, so
// cpu-ms / press-to-done-ms is how many cores the run kept busy on average.
int runWindow(int argc, char** argv, const QString& mode, const QString& root, const QString& arg,
              const QString& listFile, bool ignoreCase, int stopAt)
{
    plat::ui::disableQtScaling();
    QApplication app(argc, argv);
    plat::setMessageBoxHandler([](const plat::MessageBoxRequest& r) {
        std::fprintf(stderr, "filter_bench: message box: %s\n", qPrintable(r.text));
        return plat::IdOk;
    });
    // When the folder was chosen in the browse window the press opens: from there on the user waits
    // for the run, as a peer's run starts with the folder named.
    benchsupport::Clock::time_point chosen{};
    plat::setModalHandler([&](const plat::ModalRequest& r) {
        using rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraLiuLanWenJianGaLei;
        if (auto* browse = dynamic_cast<rg_VelmoraLiuLanWenJianGaLei*>(r.subject)) {
            browse->pathEdit()->setText(root);
            browse->rg_OnButtonClick(&browse->rg_OkButton);
            if (chosen == benchsupport::Clock::time_point{})
                chosen = benchsupport::Clock::now();
        }
        return 0;
    });
    auto* program = new rg_startup_class;
    if (program->rg_RunStart() != 1)
        return 1;
    rg_ZhuChuangKouLei& w = program->rg_MainWindow;
    w.show();
    QCoreApplication::processEvents();
    choose(w.rg_TextOffOption);
    choose(w.rg_LengthOffOption);
    choose(w.rg_TimeOffOption);
    choose(w.rg_DupOffOption);
    w.rg_FilterCombo.rg_SetText(QStringLiteral("*.*"));
    if (mode == u"name") {
        w.rg_FilterCombo.rg_SetText(arg);
    } else if (mode == u"content") {
        choose(w.rg_TextContentOption);
        w.rg_MatchModeCombo.rg_SetCurrentIndex(0);
        w.rg_KeywordCombo.rg_SetText(arg);
        // The same case rule as the peers' search.
        setCheck(w.rg_IgnoreCaseCheck, ignoreCase);
    } else {
        choose(w.rg_DupDigestOption);
        w.rg_ListDuplicatesCombo.rg_SetCurrentIndex(1);
    }
    const QString title0 = w.windowTitle();
    const QString idle = w.rg_StartButton.rg_GetCaption();
    // The second press (a stop) comes from a timer the run's own event pumping fires.
    benchsupport::Clock::time_point stopPressed{};
    if (stopAt >= 0)
        QTimer::singleShot(stopAt, &w, [&] {
            stopPressed = benchsupport::Clock::now();
            click(&w.rg_StartButton);
        });
    const double cpu0 = cpuMs();
    const auto start = benchsupport::Clock::now();
    click(&w.rg_StartButton);
    // A run that ends inside the press has its final title now; one that goes on reports it later.
    QElapsedTimer quiet;
    quiet.start();
    bool ran = w.windowTitle() != title0;
    while (!(w.windowTitle() != title0 && w.rg_StartButton.rg_GetCaption() == idle)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ran = ran || w.rg_StartButton.rg_GetCaption() != idle || w.windowTitle() != title0;
        if (!ran && quiet.elapsed() > 3000)
            break;
    }
    const double ms = benchsupport::msSince(start);
    const double chosenMs = chosen == benchsupport::Clock::time_point{} ? -1 : benchsupport::msSince(chosen);
    const double cpu = cpuMs() - cpu0;
    const qint32 rows = w.rg_ResultList.rowCount();
    const double stopMs = stopPressed == benchsupport::Clock::time_point{} ? -1 : benchsupport::msSince(stopPressed);
    const auto exportStart = benchsupport::Clock::now();
    if (!listFile.isEmpty()) {
        const qint32 folderColumn = w.rg_ResultList.columnCount() - 1;
        const auto pathOf = [&](qint32 r) {
            return plat::joinPath(w.rg_ResultList.rg_GetCellText(r, folderColumn),
                                  w.rg_ResultList.rg_GetCellText(r, 0));
        };
        if (mode == u"md5") {
            QHash<QString, QStringList> byDigest;
            for (qint32 r = 0; r < rows; ++r)
                byDigest[w.rg_ResultList.rg_GetCellText(r, 3)].append(pathOf(r));
            writeWhole(listFile, canonicalGroups(byDigest.values()));
        } else {
            QStringList paths;
            for (qint32 r = 0; r < rows; ++r)
                paths.append(pathOf(r));
            writeLines(listFile, paths);
        }
    }
    // The listing's export is this benchmark's check, not the program's work: the parent takes it
    // off the whole time.
    const double exportMs = benchsupport::msSince(exportStart);
    std::printf("%.1f %d %.1f %d %.1f %.1f %.1f %.1f\n%s\n", ms, rows, peakMb(), ran ? 1 : 0, cpu, exportMs, stopMs,
                chosenMs, qPrintable(w.windowTitle()));
    std::fflush(stdout);
    w.close();
    QCoreApplication::processEvents();
    delete program;
    return 0;
}

// Every folder in the walk's order (files in name order, then sub-folders in name order).
void walkFolders(const QString& folder, const std::function<void(const QStringList&)>& visit)
{
    static const NamePatterns all(QStringLiteral("*.*"));
    FolderScan scan;
    if (!scan.read(folder, &all, true))
        return;
    QStringList files;
    for (qsizetype i = 0; i < scan.fileCount(); ++i)
        files.append(plat::joinPath(folder, scan.fileName(i).toString()));
    QStringList subfolders;
    for (qsizetype i = 0; i < scan.folderCount(); ++i)
        subfolders.append(plat::joinPath(folder, scan.folderName(i).toString()));
    scan.clear();
    if (!files.isEmpty())
        visit(files);
    for (const QString& sub : subfolders)
        walkFolders(sub, visit);
}

// The content step without the window: the read-ahead layer (workers < 0: rg_ReadText on this
// thread) and the fast finder on this thread.
int runLayer(const QString& root, const QString& keyword, int workers, const QString& listFile)
{
    TextReadAheadOptions options;
    options.skipFilesWithoutKeywords = workers >= 0;
    options.keywords = QStringList{keyword};
    options.workers = workers;
    const auto start = benchsupport::Clock::now();
    TextReadAhead ahead(options);
    const double setupMs = benchsupport::msSince(start);
    rg_VelmoraKuaiSuXinZhaoWenBenLei finder;
    QStringList found;
    qint64 unreadable = 0, skipped = 0;
    walkFolders(root, [&](const QStringList& files) {
        if (workers >= 0)
            ahead.startFolder(files);
        for (qsizetype i = 0; i < files.size(); ++i) {
            ReadAheadText r;
            if (workers >= 0) {
                r = ahead.take(i);
            } else {
                QString encoding;
                bool hasMark = false;
                r.text = rg_ReadText(files[i], encoding, hasMark, {}, &r.status);
            }
            if (!r.readable()) {
                ++unreadable;
                continue;
            }
            if (r.noKeyword) {
                ++skipped;
                continue;
            }
            if (r.searched) {
                QString found1;
                if (r.searched->answer(0, found1))
                    found.append(files[i]);
                continue;
            }
            finder.rg_BuildIndex(r.text, 0);
            if (finder.rg_Find(keyword, 0) >= 0)
                found.append(files[i]);
        }
    });
    const double ms = benchsupport::msSince(start);
    if (!listFile.isEmpty())
        writeLines(listFile, found);
    std::printf("%.1f %lld %.1f %d %.1f\nworkers %d (started, keyword forms made in %.1f ms), not decoded %lld, "
                "unreadable %lld, texts held ahead at most %.1f MB\n",
                ms, qlonglong(found.size()), peakMb(), 1, cpuMs(), ahead.workerCount(), setupMs, qlonglong(skipped),
                qlonglong(unreadable), double(ahead.peakHeldBytes()) / (1 << 20));
    std::fflush(stdout);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The parent: the program and its peers run in turn (ours, each peer, ours, each peer, ...), so a
// change of the shared machine's load falls on both sides alike; every figure is the median of
// the runs, printed with the lowest and highest.

struct ChildResult {
    double whole = -1;   // process start to exit, as the peers are timed
    double press = -1;   // the start button's press to the run's end
    double cpu = 0;      // processor time of the whole process over the press-to-done span
    double stop = -1;    // --stop-at: the second press to the run's end
    double chosen = -1;  // the folder's choice in the browse window the press opens, to the run's end
    double peak = 0;
    long rows = 0;
    bool ran = false;
    QString detail;
};

// The icon cache the program wrote in the first run's folder; every later run starts with it, as a
// user's every start but the very first does (empty with --first-start: each run renders its icons
// and writes the cache at its close).
QByteArray g_iconCache;
bool g_firstStart = false;

ChildResult runChild(const QStringList& args)
{
    QProcess child;
    QTemporaryDir home;  // a program folder of its own: no settings from an earlier run
    const QString iconCacheFile = home.filePath(QStringLiteral("velmora.svgs"));
    if (!g_iconCache.isEmpty())
        writeWhole(iconCacheFile, g_iconCache);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLIDOR_HOME"), home.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = benchsupport::Clock::now();
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    ChildResult r;
    const bool finished = child.waitForFinished(-1);
    const double whole = benchsupport::msSince(start);
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return r;
    if (g_iconCache.isEmpty() && !g_firstStart)
        plat::readWholeFile(iconCacheFile, g_iconCache);
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
    const QStringList f = lines.value(0).split(u' ');
    if (f.size() < 5)
        return r;
    r.whole = whole - f.value(5).toDouble();
    r.press = f[0].toDouble();
    r.rows = f[1].toLong();
    r.peak = f[2].toDouble();
    r.ran = f[3] == u"1";
    r.cpu = f[4].toDouble();
    r.stop = f.value(6, QStringLiteral("-1")).toDouble();
    r.chosen = f.value(7, QStringLiteral("-1")).toDouble();
    r.detail = lines.value(1);
    return r;
}

// A peer: its name, the tool that must be installed, and a command that prints the files it
// finds, one a line ($1 the root, $2 the pattern or keyword); `count` turns that into the number the
// timed run prints.
struct PeerSpec {
    std::string name;
    std::string tool;
    std::string command;
    std::string count = " | wc -l";
};

struct PeerSeries {
    std::string name;
    bool present = false;
    std::vector<double> ms;
    long count = 0;
};

struct Series {
    std::vector<ChildResult> ours;
    std::vector<PeerSeries> peers;
    QString loadBefore, loadAfter;
};

QString loadAverage()
{
    QByteArray text;
    plat::readWholeFile(QStringLiteral("/proc/loadavg"), text);
    const QList<QByteArray> f = text.split(' ');
    return f.size() >= 3 ? QString::fromLatin1(f[0] + ' ' + f[1] + ' ' + f[2]) : QStringLiteral("?");
}

bool installed(const char* tool)
{
    const std::string probe = std::string("command -v ") + tool + " >/dev/null && echo 1 || echo 0";
    long present = 0;
    benchsupport::timeCountingCommand(probe.c_str(), std::vector<std::string>{}, present);
    return present == 1;
}

// One warm-up of each, then `runs` rounds of ours followed by every peer.
Series alternate(const QStringList& childArgs, const std::vector<PeerSpec>& peers,
                 const std::vector<std::string>& peerArgs, int runs)
{
    Series s;
    s.loadBefore = loadAverage();
    std::vector<std::string> scripts;
    for (const PeerSpec& p : peers) {
        PeerSeries series;
        series.name = p.name;
        series.present = installed(p.tool.c_str());
        s.peers.push_back(series);
        scripts.push_back(p.command + p.count);
    }
    runChild(childArgs);
    for (size_t k = 0; k < peers.size(); ++k) {
        if (s.peers[k].present)
            benchsupport::timeCountingCommand(scripts[k].c_str(), peerArgs, s.peers[k].count);
    }
    for (int r = 0; r < runs; ++r) {
        s.ours.push_back(runChild(childArgs));
        for (size_t k = 0; k < peers.size(); ++k) {
            if (s.peers[k].present)
                s.peers[k].ms.push_back(
                    benchsupport::timeCountingCommand(scripts[k].c_str(), peerArgs, s.peers[k].count));
        }
    }
    s.loadAfter = loadAverage();
    return s;
}

struct Spread {
    double median = -1, lo = -1, hi = -1;
};

Spread spreadOf(std::vector<double> v)
{
    Spread s;
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    s.lo = v.front();
    s.hi = v.back();
    return s;
}

std::string figure(const Spread& s)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%8.1f ms [%.0f-%.0f]", s.median, s.lo, s.hi);
    return buf;
}

// reference >= 0: the number of files every tool should find (planted, or ours where nothing was
// planted); a peer's shortfall against the planted files is printed beside its time.
void report(const char* what, const Series& s, qint64 reference, const char* referenceName)
{
    std::vector<double> whole, press, cores, outside, stops, chosen;
    double peak = 0;
    long rows = -1;
    bool ran = true, failed = false;
    QString detail;
    for (const ChildResult& r : s.ours) {
        failed = failed || r.whole < 0;
        ran = ran && r.ran;
        whole.push_back(r.whole);
        press.push_back(r.press);
        outside.push_back(r.whole >= 0 && r.press >= 0 ? r.whole - r.press : -1);
        if (r.press > 0)
            cores.push_back(r.cpu / r.press);
        peak = std::max(peak, r.peak);
        if (r.stop >= 0)
            stops.push_back(r.stop);
        if (r.chosen >= 0)
            chosen.push_back(r.chosen);
        rows = r.rows;
        detail = r.detail;
    }
    std::printf("%s: %zu runs alternated with the peers, load average %s -> %s\n", what, s.ours.size(),
                qPrintable(s.loadBefore), qPrintable(s.loadAfter));
    if (failed || s.ours.empty()) {
        std::printf("  ours      failed\n");
        return;
    }
    if (!ran) {
        std::printf("  ours      the window's run did nothing (no filter run in this build)\n");
        return;
    }
    const Spread w = spreadOf(whole), p = spreadOf(press), c = spreadOf(cores);
    std::printf("  ours      whole %s  press-to-done %s  busy %.1f cores [%.1f-%.1f]  peak %.1f MB  found %ld",
                figure(w).c_str(), figure(p).c_str(), c.median, c.lo, c.hi, peak, rows);
    if (reference >= 0)
        std::printf(" (%s %lld)", referenceName, qlonglong(reference));
    std::printf("\n");
    if (!detail.isEmpty())
        std::printf("            %s\n", qPrintable(detail));
    // What the process spends outside the run: its start up to the press, and from the run's end
    // to its exit (each run's whole less its press-to-done).
    std::printf("            outside the run %s\n", figure(spreadOf(outside)).c_str());
    if (!stops.empty())
        std::printf("            the stop press to the run's end %s\n", figure(spreadOf(stops)).c_str());
    // The press opens the browse window first; from the folder's choice on, the user waits for the run.
    const Spread h = chosen.size() == s.ours.size() ? spreadOf(chosen) : Spread{};
    if (chosen.size() == s.ours.size())
        std::printf("            folder chosen to done %s\n", figure(h).c_str());
    for (const PeerSeries& peer : s.peers) {
        if (!peer.present) {
            std::printf("  %-9s not installed\n", peer.name.c_str());
            continue;
        }
        const Spread q = spreadOf(peer.ms);
        std::printf("  %-9s       %s  found %ld", peer.name.c_str(), figure(q).c_str(), peer.count);
        if (reference >= 0 && std::strcmp(referenceName, "planted") == 0)
            std::printf(", misses %lld", qlonglong(std::max<qint64>(0, reference - peer.count)));
        std::printf("   ratio whole %.2fx (press-to-done %.2fx", w.median / q.median, p.median / q.median);
        if (chosen.size() == s.ours.size())
            std::printf(", chosen-to-done %.2fx", h.median / q.median);
        std::printf(")\n");
    }
}

// jdupes' groups (parted by empty lines) against ours, both canonical.
void compareGroups(const QString& ours, const QString& root)
{
    QProcess jdupes;
    jdupes.start(QStringLiteral("jdupes"), {QStringLiteral("-r"), QStringLiteral("-q"), root});
    if (!jdupes.waitForStarted() || !jdupes.waitForFinished(-1)) {
        std::printf("  groups    jdupes did not run: not compared\n");
        return;
    }
    QList<QStringList> groups;
    QStringList group;
    for (const QByteArray& line : jdupes.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) {
            if (!group.isEmpty())
                groups.append(std::exchange(group, QStringList()));
        } else {
            group.append(plat::pathFromBytes(line));
        }
    }
    if (!group.isEmpty())
        groups.append(group);
    QByteArray mine;
    plat::readWholeFile(ours, mine);
    const QByteArray theirs = canonicalGroups(groups);
    std::printf("  groups    %s (jdupes %lld groups)\n",
                mine == theirs ? "identical to jdupes'" : "DIFFER from jdupes'", qlonglong(groups.size()));
}

// The lines a shell command prints ($1, $2, ... the arguments), as paths.
QSet<QByteArray> outputLines(const std::string& command, const std::vector<std::string>& args)
{
    QProcess sh;
    QStringList shArgs{QStringLiteral("-c"), QString::fromStdString(command), QStringLiteral("sh")};
    for (const std::string& a : args)
        shArgs.append(QString::fromStdString(a));
    sh.start(QStringLiteral("/bin/sh"), shArgs);
    QSet<QByteArray> lines;
    if (!sh.waitForStarted() || !sh.waitForFinished(-1))
        return lines;
    for (const QByteArray& line : sh.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            lines.insert(line);
    return lines;
}

// Each peer's listing against ours, both ways, with a few examples of each side. keepAs: the
// differences go to keepAs.<peer>-only and keepAs.<peer>-misses too, one path a line.
void compareListings(const QString& oursFile, const std::vector<PeerSpec>& peers, const Series& s,
                     const std::vector<std::string>& args, const QString& keepAs)
{
    QByteArray text;
    plat::readWholeFile(oursFile, text);
    QSet<QByteArray> ours;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            ours.insert(line);
    const auto examples = [](QList<QByteArray> paths) {
        std::sort(paths.begin(), paths.end());
        QByteArray out;
        for (qsizetype i = 0; i < std::min<qsizetype>(3, paths.size()); ++i)
            out += "\n              " + paths[i];
        return out;
    };
    for (size_t k = 0; k < peers.size(); ++k) {
        if (!s.peers[k].present)
            continue;
        const QSet<QByteArray> theirs = outputLines(peers[k].command, args);
        QList<QByteArray> onlyTheirs, onlyOurs;
        for (const QByteArray& p : theirs)
            if (!ours.contains(p))
                onlyTheirs.append(p);
        for (const QByteArray& p : ours)
            if (!theirs.contains(p))
                onlyOurs.append(p);
        if (!keepAs.isEmpty()) {
            const QString peer = QString::fromStdString(peers[k].name).replace(u' ', u'-');
            const auto keep = [&](const QString& what, const QList<QByteArray>& paths) {
                QByteArray out;
                for (const QByteArray& p : paths)
                    out += p + '\n';
                writeWhole(keepAs + u'.' + peer + what, out);
            };
            keep(QStringLiteral("-only"), onlyTheirs);
            keep(QStringLiteral("-misses"), onlyOurs);
        }
        std::printf("  %-9s lists %lld files ours does not%s\n", peers[k].name.c_str(), qlonglong(onlyTheirs.size()),
                    examples(onlyTheirs).constData());
        std::printf("  %-9s misses %lld files ours lists%s\n", "", qlonglong(onlyOurs.size()),
                    examples(onlyOurs).constData());
    }
}

void measureMode(const QString& mode, const QString& root, const QString& arg, const QString& list, bool ignoreCase,
                 int runs, qint64 planted, const char* what, int stopAt)
{
    const std::vector<std::string> args{root.toStdString(), arg.toStdString()};
    const QString caseFlag = ignoreCase ? QStringLiteral("1") : QStringLiteral("0");
    QTemporaryDir scratch;
    const QString listFile = list.isEmpty() ? scratch.filePath(QStringLiteral("list.txt")) : list;
    QStringList childArgs{mode, root, arg, listFile, caseFlag};
    if (stopAt >= 0)
        childArgs.append(QString::number(stopAt));
    std::vector<PeerSpec> peers;
    // The peers' case rules are those of ours: names without regard to case, contents as asked.
    if (mode == u"name") {
        peers = {{"find", "find", "find \"$1\" -type f -iname \"$2\""}};
    } else if (mode == u"content") {
        const std::string i = ignoreCase ? " -i" : "";
        // rg searches what ours searches only with --no-ignore --hidden; its default run leaves out
        // hidden files and those its ignore files name.
        peers = {{"rg fair", "rg", "rg -l --no-ignore --hidden -F" + i + " -e \"$2\" \"$1\""},
                 {"rg -l", "rg", "rg -l -F" + i + " -e \"$2\" \"$1\""},
                 {"grep -rl", "grep", "grep -rlF" + i + " -e \"$2\" \"$1\""}};
    } else {
        peers = {{"jdupes -r", "jdupes", "jdupes -r -q \"$1\"", " | grep -c ."}};
    }
    const Series s = alternate(childArgs, peers, args, runs);
    // Without a planted count, the peers are held against what ours found.
    const qint64 reference = planted >= 0 ? planted : (mode == u"content" && !s.ours.empty() ? s.ours.back().rows : -1);
    report(what, s, reference, planted >= 0 ? "planted" : "ours");
    if (s.ours.empty() || s.ours.back().whole < 0 || stopAt >= 0)
        return;  // a stopped run lists only part of the tree
    if (mode == u"md5")
        compareGroups(listFile, root);
    compareListings(listFile, peers, s, args, list);
}

}  // namespace

int main(int argc, char** argv)
{
    // Code page 936 as under LANG=C.UTF-8; children inherit the environment.
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        if (argc < 6)
            return 2;
        const QString mode = QString::fromUtf8(argv[2]);
        const QString root = QString::fromUtf8(argv[3]);
        const QString arg = QString::fromUtf8(argv[4]);
        const QString list = QString::fromUtf8(argv[5]);
        const bool ignoreCase = argc > 6 && std::strcmp(argv[6], "1") == 0;
        const int stopAt = argc > 7 ? std::atoi(argv[7]) : -1;
        if (mode == u"layer" || mode == u"sync") {
            QCoreApplication app(argc, argv);
            return runLayer(root, arg, mode == u"sync" ? -1 : 0, list);
        }
        return runWindow(argc, argv, mode, root, arg, list, ignoreCase, stopAt);
    }

    QCoreApplication app(argc, argv);
    QString root, mode, arg, list;
    qint64 n = 200000;
    int runs = 5;
    int stopAt = -1;
    bool ignoreCase = false, layers = false;
    QStringList only;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromUtf8(argv[i]);
        const QString next = i + 1 < argc ? QString::fromUtf8(argv[i + 1]) : QString();
        if (a == u"--root")
            root = next, ++i;
        else if (a == u"--name" || a == u"--content")
            mode = a.mid(2), arg = next, ++i;
        else if (a == u"--md5")
            mode = QStringLiteral("md5");
        else if (a == u"--list")
            list = next, ++i;
        else if (a == u"--runs")
            runs = std::max(1, next.toInt()), ++i;
        else if (a == u"--stop-at")
            stopAt = std::max(0, next.toInt()), ++i;
        else if (a == u"--ignore-case")
            ignoreCase = true;
        else if (a == u"--layers")
            layers = true;
        else if (a == u"--first-start")
            g_firstStart = true;
        else if (a == u"--only")
            only = next.split(u','), ++i;
        else
            n = std::max<qint64>(1, a.toLongLong());
    }

    if (!root.isEmpty()) {
        if (mode.isEmpty()) {
            std::fprintf(stderr, "filter_bench: --root needs --name PAT, --content KW or --md5\n");
            return 2;
        }
        const char* what = mode == u"name" ? "name filter" : mode == u"content" ? "content keyword" : "MD5 duplicates";
        measureMode(mode, root, arg, list, ignoreCase, runs, -1, what, stopAt);
        if (layers && mode == u"content") {
            const ChildResult r = runChild({QStringLiteral("layer"), root, arg, QString()});
            std::printf("read-ahead layer only: %.1f ms, found %ld\n  %s\n", r.press, r.rows, qPrintable(r.detail));
        }
        return 0;
    }

    root = treeRoot(n);
    if (!makeTree(root, n)) {
        std::fprintf(stderr, "filter_bench: cannot make the tree in %s\n", qPrintable(root));
        return 1;
    }
    const Expected e = expectedOf(n);
    std::printf("%lld files in %lld folders; keyword planted in %lld names and %lld contents (UTF-8 %lld, GBK %lld, "
                "UTF-16LE %lld, ASCII %lld); %lld files in duplicate groups\n",
                qlonglong(n), qlonglong((n + kFilesPerFolder - 1) / kFilesPerFolder), qlonglong(e.names),
                qlonglong(e.contents), qlonglong(e.contentByKind[int(Kind::Utf8)]),
                qlonglong(e.contentByKind[int(Kind::Gbk)]), qlonglong(e.contentByKind[int(Kind::Utf16)]),
                qlonglong(e.contentByKind[int(Kind::Ascii)]), qlonglong(e.duplicates));
    std::printf(
        "whole = process start to exit (as the peers are timed), less the export of the listing for its check;\n"
        "press-to-done = the start button's press to the run's end; busy = processor time of the whole process over "
        "press-to-done / its wall time;\n"
        "%s\n",
        g_firstStart ? "every run a first start (no icon cache in its program folder)"
                     : "the icon cache of the warm-up run present, as on every start after the first");
    const auto wanted = [&](const char* m) { return only.isEmpty() || only.contains(QLatin1String(m)); };
    if (wanted("name"))
        measureMode(QStringLiteral("name"), root, u'*' + kKeyword + u'*', list, false, runs, e.names,
                    "name filter \"*KW*\"", -1);
    if (wanted("content"))
        measureMode(QStringLiteral("content"), root, kKeyword, list, ignoreCase, runs, e.contents,
                    "content keyword (mode 0)", -1);
    if (wanted("md5"))
        measureMode(QStringLiteral("md5"), root, QString(), list, false, runs, e.duplicates,
                    "MD5 duplicates (列出所有)", -1);
    if (layers) {
        for (const char* m : {"layer", "sync"}) {
            const ChildResult r = runChild({QLatin1String(m), root, kKeyword, QString()});
            std::printf("%s: %.1f ms, found %ld\n  %s\n",
                        m == std::string("layer") ? "read-ahead layer only" : "rg_ReadText on one thread", r.press,
                        r.rows, qPrintable(r.detail));
        }
    }
    return 0;
}
