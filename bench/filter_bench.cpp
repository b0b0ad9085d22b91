// The filter run of the real main window (offscreen) over a large tree, beside the standard tools:
// name filter against find, content keyword against grep and rg, MD5 duplicates against jdupes.
// Every figure is the median wall time of 3 warm runs; each run of the window is a child process
// of its own, so its peak memory is that of the whole program for that run alone.
//
//   filter_bench [N]          makes (once, reused) a tree of N files (default 200 000, ~1 GiB)
//                             in the temporary folder and runs every mode on it
//   filter_bench --root DIR (--name PAT | --content KW | --md5) [--list FILE]
//                             the same for one mode on an existing tree; FILE receives the paths
//                             the window listed, one a line
//
// "read-ahead layer only" walks the tree as the run does and reads every file's text through the
// read-ahead layer, testing the keyword with the fast finder on this thread, as the content
// filter's per-file step does.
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
#include <QTemporaryDir>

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
        if (i % kFilesPerFolder == 0 && !plat::makeFolderChain(folderOf(root, i)))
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

// The window: panels set as a user sets them, the folder question answered with the root, a press
// on the start button; prints "ms rows peak-MB" and the final title.
int runWindow(int argc, char** argv, const QString& mode, const QString& root, const QString& arg,
              const QString& listFile)
{
    plat::ui::disableQtScaling();
    QApplication app(argc, argv);
    plat::setMessageBoxHandler([](const plat::MessageBoxRequest& r) {
        std::fprintf(stderr, "filter_bench: message box: %s\n", qPrintable(r.text));
        return plat::IdOk;
    });
    plat::setModalHandler([&](const plat::ModalRequest& r) {
        using rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraLiuLanWenJianGaLei;
        if (auto* browse = dynamic_cast<rg_VelmoraLiuLanWenJianGaLei*>(r.subject)) {
            browse->pathEdit()->setText(root);
            browse->rg_OnButtonClick(&browse->rg_OkButton);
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
    } else {
        choose(w.rg_DupDigestOption);
        w.rg_ListDuplicatesCombo.rg_SetCurrentIndex(1);
    }
    const QString title0 = w.windowTitle();
    const QString idle = w.rg_StartButton.rg_GetCaption();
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
    const qint32 rows = w.rg_ResultList.rowCount();
    if (!listFile.isEmpty()) {
        QStringList paths;
        const qint32 folderColumn = w.rg_ResultList.columnCount() - 1;
        for (qint32 r = 0; r < rows; ++r)
            paths.append(
                plat::joinPath(w.rg_ResultList.rg_GetCellText(r, folderColumn), w.rg_ResultList.rg_GetCellText(r, 0)));
        writeLines(listFile, paths);
    }
    std::printf("%.1f %d %.1f %d\n%s\n", ms, rows, peakMb(), ran ? 1 : 0, qPrintable(w.windowTitle()));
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
            finder.rg_BuildIndex(r.text, 0);
            if (finder.rg_Find(keyword, 0) >= 0)
                found.append(files[i]);
        }
    });
    const double ms = benchsupport::msSince(start);
    if (!listFile.isEmpty())
        writeLines(listFile, found);
    std::printf("%.1f %lld %.1f %d\nworkers %d (started, keyword forms made in %.1f ms), not decoded %lld, "
                "unreadable %lld\n",
                ms, qlonglong(found.size()), peakMb(), 1, ahead.workerCount(), setupMs, qlonglong(skipped),
                qlonglong(unreadable));
    std::fflush(stdout);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The parent: children, peers, the table.

struct ChildResult {
    double ms = -1;
    long rows = 0;
    double peak = 0;
    bool ran = false;
    QString detail;
};

ChildResult runChild(const QStringList& args)
{
    QProcess child;
    QTemporaryDir home;  // a program folder of its own: no settings from an earlier run
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLIDOR_HOME"), home.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    ChildResult r;
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return r;
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
    const QStringList f = lines.value(0).split(u' ');
    if (f.size() < 4)
        return r;
    r.ms = f[0].toDouble();
    r.rows = f[1].toLong();
    r.peak = f[2].toDouble();
    r.ran = f[3] == u"1";
    r.detail = lines.value(1);
    return r;
}

// The median of 3 runs after a warm-up run.
ChildResult medianChild(const QStringList& args)
{
    runChild(args);
    std::vector<ChildResult> runs;
    for (int k = 0; k < 3; ++k)
        runs.push_back(runChild(args));
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.ms < b.ms; });
    return runs[1];
}

struct Peer {
    double ms = -1;
    long count = 0;
};

Peer medianPeer(const char* tool, const char* script, const std::vector<std::string>& args)
{
    Peer p;
    const std::string probe = std::string("command -v ") + tool + " >/dev/null && echo 1 || echo 0";
    long present = 0;
    benchsupport::timeCountingCommand(probe.c_str(), std::vector<std::string>{}, present);
    if (present != 1)
        return p;
    long count = 0;
    benchsupport::timeCountingCommand(script, args, count);  // warm
    std::vector<double> times;
    for (int k = 0; k < 3; ++k)
        times.push_back(benchsupport::timeCountingCommand(script, args, count));
    p.ms = benchsupport::median(times);
    p.count = count;
    return p;
}

void printLine(const char* what, const ChildResult& r, const char* peerName, const Peer& peer, qint64 expected)
{
    if (r.ms < 0) {
        std::printf("%-34s failed\n", what);
        return;
    }
    if (!r.ran) {
        std::printf("%-34s the window's run did nothing (no filter run in this build)\n", what);
    } else {
        std::printf("%-34s %9.1f ms  %7ld found  peak %6.1f MB", what, r.ms, r.rows, r.peak);
        if (peer.ms > 0)
            std::printf("   %-6s %9.1f ms %7ld found  ratio %.2fx", peerName, peer.ms, peer.count, r.ms / peer.ms);
        if (expected >= 0)
            std::printf("   (planted %lld)", qlonglong(expected));
        std::printf("\n");
    }
    if (!r.detail.isEmpty())
        std::printf("%-34s %s\n", "", qPrintable(r.detail));
}

void printPeer(const char* what, const Peer& p)
{
    if (p.ms < 0)
        std::printf("%-34s not installed\n", what);
    else
        std::printf("%-34s %9.1f ms  %7ld found\n", what, p.ms, p.count);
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
        if (mode == u"layer" || mode == u"sync") {
            QCoreApplication app(argc, argv);
            return runLayer(root, arg, mode == u"sync" ? -1 : 0, list);
        }
        return runWindow(argc, argv, mode, root, arg, list);
    }

    QCoreApplication app(argc, argv);
    QString root, mode, arg, list;
    qint64 n = 200000;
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
        else
            n = std::max<qint64>(1, a.toLongLong());
    }
    const std::string peerKeyword = kKeyword.toStdString();

    if (!root.isEmpty()) {
        if (mode.isEmpty()) {
            std::fprintf(stderr, "filter_bench: --root needs --name PAT, --content KW or --md5\n");
            return 2;
        }
        const std::vector<std::string> args{root.toStdString(), arg.toStdString()};
        const ChildResult r = medianChild({mode, root, arg, list});
        if (mode == u"name")
            printLine("name filter", r, "find", medianPeer("find", "find \"$1\" -type f -name \"$2\" | wc -l", args),
                      -1);
        else if (mode == u"content") {
            const Peer grep = medianPeer("grep", "grep -rlF -e \"$2\" \"$1\" | wc -l", args);
            printLine("content keyword", r, "grep", grep, -1);
            printPeer("  rg -l", medianPeer("rg", "rg -l -F -e \"$2\" \"$1\" | wc -l", args));
            printLine("read-ahead layer only", medianChild({QStringLiteral("layer"), root, arg, QString()}), "grep",
                      grep, -1);
        } else
            printLine("MD5 duplicates", r, "jdupes", medianPeer("jdupes", "jdupes -r -q \"$1\" | grep -c .", args), -1);
        return r.ms < 0 ? 1 : 0;
    }

    root = treeRoot(n);
    if (!makeTree(root, n)) {
        std::fprintf(stderr, "filter_bench: cannot make the tree in %s\n", qPrintable(root));
        return 1;
    }
    const Expected e = expectedOf(n);
    const std::vector<std::string> args{root.toStdString(), peerKeyword};
    std::printf("%lld files in %lld folders; keyword planted in %lld names and %lld contents (UTF-8 %lld, GBK %lld, "
                "UTF-16LE %lld, ASCII %lld); %lld files in duplicate groups\n",
                qlonglong(n), qlonglong((n + kFilesPerFolder - 1) / kFilesPerFolder), qlonglong(e.names),
                qlonglong(e.contents), qlonglong(e.contentByKind[int(Kind::Utf8)]),
                qlonglong(e.contentByKind[int(Kind::Gbk)]), qlonglong(e.contentByKind[int(Kind::Utf16)]),
                qlonglong(e.contentByKind[int(Kind::Ascii)]), qlonglong(e.duplicates));
    std::printf("median of 3 warm runs\n");
    const Peer find = medianPeer("find", "find \"$1\" -type f -name \"*$2*\" | wc -l", args);
    const Peer grep = medianPeer("grep", "grep -rlF -e \"$2\" \"$1\" | wc -l", args);
    const Peer rg = medianPeer("rg", "rg -l -F -e \"$2\" \"$1\" | wc -l", args);
    const Peer jdupes = medianPeer("jdupes", "jdupes -r -q \"$1\" | grep -c .", args);

    const QString star = u'*' + kKeyword + u'*';
    printLine("name filter \"*KW*\"", medianChild({QStringLiteral("name"), root, star, list}), "find", find, e.names);
    printLine("content keyword (mode 0)", medianChild({QStringLiteral("content"), root, kKeyword, list}), "grep", grep,
              e.contents);
    printPeer("  rg -l", rg);
    printLine("MD5 duplicates (列出所有)", medianChild({QStringLiteral("md5"), root, QString(), list}), "jdupes",
              jdupes, e.duplicates);
    printLine("read-ahead layer only", medianChild({QStringLiteral("layer"), root, kKeyword, QString()}), "grep", grep,
              e.contents);
    printLine("rg_ReadText on one thread", medianChild({QStringLiteral("sync"), root, kKeyword, QString()}), "grep",
              grep, e.contents);
    return 0;
}
