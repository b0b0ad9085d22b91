// The similarity compare through the real main window, offscreen, with 列出重复 "列出所有".
// Names: a folder of N empty files with generated Chinese and ASCII names (4 to 30 units, some in
// near-copy groups) is made once, walked into the compare queue as the filter run queues it, and
// compared with 重复筛选 "文件名" at 相似度 "80%".
// Contents (--content): a folder of N text files (default 20 000; 200 B to 20 KB, sizes spread
// evenly over the orders of magnitude, Chinese and English words drawn from one vocabulary with
// a few words far more common than the rest, one in twenty a near copy of an earlier file),
// compared with 重复筛选 "文本内容" at 相似度 "90%".
//
//   similar_bench [N] [--content] [--root DIR] [--runs R] [--similarity P%] [--verify]
//
// --root DIR: an existing tree instead (names, or contents with --content). Besides the walk and
// the compare timed apart, the whole run goes through the start button as a user starts it (the
// filter run's own walk, its per-folder work, then the compare), R times (3), median with the
// lowest and highest. --verify also runs the pair-by-pair reference and checks the groups (best at
// N = 5000 for names, 1000 for contents). Each line gives the machine's load average beside the
// time.
#include "app/main_window.h"
#include "bench_support.h"
#include "platform/files.h"
#include "platform/modal.h"
#include "platform/paths.h"
#include "tree/folder_browse.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <thread>
#include <unistd.h>

using namespace rg_Quorin_app;

namespace {

// Queues every walked file, as the filter run does in the similarity modes.
class BenchWindow : public rg_ZhuChuangKouLei {
public:
    qint32 rg_FilterFolderFiles(rg_Velmora_MingLingJi::rg_VelmoraBianLiZiMuLuLei& walk,
                                rg_Velmora_MingLingJi::rg_WenJianLuJingShuZuLei& files, const QString& folder) override
    {
        if (&walk != &rg_FilterWalk)
            return 0;
        Q_UNUSED(folder)
        for (qint32 i = 0; i < files.count(); ++i)
            rg_SimilarQueue.append(files.rg_GetPath(i));
        return 0;
    }
};

QString makeName(std::mt19937& random)
{
    static const QString chinese = QStringLiteral(
        "报告文件数据合同照片会议记录项目计划总结方案通知公司财务年度季度月份客户产品设计说明书目录表格统计分析"
        "工作学习生活旅行音乐视频图片资料备份草稿最终版本修改审核批准发票订单清单");
    static const QString ascii = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-");
    const int length = 4 + int(random() % 27);
    QString name;
    for (int j = 0; j < length; ++j) {
        const QString& from = random() % 2 ? chinese : ascii;
        name += from[int(random() % from.size())];
    }
    return name;
}

bool makeFolder(const QString& folder, int n)
{
    if (QDir(folder).entryList(QDir::Files).size() == n)
        return true;
    QDir(folder).removeRecursively();
    if (!plat::makeFolderChain(plat::UserPath(folder)))
        return false;
    std::mt19937 random(20240611);
    QStringList names;
    for (int i = 0; i < n; ++i) {
        QString name;
        if (i >= 10 && random() % 20 == 0) {
            // A near copy of an earlier name: shuffled, or one unit changed.
            name = names[int(random() % names.size())];
            if (random() % 2)
                std::shuffle(name.begin(), name.end(), random);
            else
                name[int(random() % name.size())] = makeName(random)[0];
        } else {
            name = makeName(random);
        }
        names.append(name);
        const QByteArray path = plat::pathToBytes(plat::joinPath(folder, QStringLiteral("%1_%2.txt").arg(name).arg(i)));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// Words of two to four ideographs and of three to nine letters.
QStringList vocabulary(std::mt19937& random, int count)
{
    static const QString chinese = QStringLiteral(
        "报告文件数据合同照片会议记录项目计划总结方案通知公司财务年度季度月份客户产品设计说明书目录表格统计分析"
        "工作学习生活旅行音乐视频图片资料备份草稿最终版本修改审核批准发票订单清单");
    QStringList words;
    for (int i = 0; i < count; ++i) {
        QString word;
        if (i % 2) {
            for (int j = 0, n = 2 + int(random() % 3); j < n; ++j)
                word += chinese[int(random() % chinese.size())];
        } else {
            for (int j = 0, n = 3 + int(random() % 7); j < n; ++j)
                word += QChar(char16_t(u'a' + random() % 26));
        }
        words.append(word);
    }
    return words;
}

bool makeTextFolder(const QString& folder, int n)
{
    if (QDir(folder).entryList(QDir::Files).size() == n)
        return true;
    QDir(folder).removeRecursively();
    if (!plat::makeFolderChain(plat::UserPath(folder)))
        return false;
    std::mt19937 random(20241216);
    const QStringList words = vocabulary(random, 20000);
    // Word k is drawn with a weight of about 1 / (k + 1).
    std::vector<double> weights;
    for (int k = 0; k < words.size(); ++k)
        weights.push_back(1.0 / (k + 1));
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::uniform_real_distribution<double> magnitude(std::log(200.0), std::log(20000.0));
    QList<QByteArray> texts;
    for (int i = 0; i < n; ++i) {
        QString text;
        if (i >= 10 && random() % 20 == 0) {
            // A near copy: an earlier text with a word in every fifty changed.
            const QStringList parts = QString::fromUtf8(texts[int(random() % texts.size())]).split(u' ');
            for (const QString& part : parts)
                text += (random() % 50 == 0 ? words[pick(random)] : part) + u' ';
        } else {
            const qsizetype target = qsizetype(std::exp(magnitude(random)));
            while (text.toUtf8().size() < target) {
                for (int w = 0; w < 16; ++w)
                    text += words[pick(random)] + (w % 12 == 11 ? QStringLiteral("。\n") : QStringLiteral(" "));
            }
        }
        texts.append(text.toUtf8());
        const QByteArray path = plat::pathToBytes(plat::joinPath(folder, QStringLiteral("t%1.txt").arg(i)));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || !plat::writeAllToDescriptor(fd, texts.last().constData(), texts.last().size()))
            return false;
        ::close(fd);
    }
    return true;
}

double loadAverage()
{
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

struct Result {
    double walkMs = 0;
    double compareMs = 0;
    qint64 files = 0;
    qint64 pairs = 0;
    qint64 rows = 0;
    QList<QStringList> groups;
};

Result runOnce(const QString& folder, bool content, const QString& similarity, bool reference)
{
    BenchWindow w;
    w.rg_CreateMainWindow();
    w.rg_DuplicateOptionGroup.rg_CheckMember(content ? &w.rg_DupContentOption : &w.rg_DupNameOption);
    w.rg_SimilarityCombo.rg_SetText(similarity);
    w.rg_ListDuplicatesCombo.rg_SetText(QStringLiteral("列出所有"));
    w.rg_ResultList.rg_InsertColumn(3, QStringLiteral("特征值"), 200);
    w.setReferenceCompareForTesting(reference);
    Result r;
    auto start = benchsupport::Clock::now();
    w.rg_FilterWalk.m_stopFlag = 0;
    w.rg_FilterWalk.rg_Walk(folder, QStringLiteral("*.*"), 1, QString(), 0, 0);
    r.walkMs = benchsupport::msSince(start);
    r.files = w.rg_SimilarQueue.size();
    start = benchsupport::Clock::now();
    w.rg_RunDuplicateCompare();
    r.compareMs = benchsupport::msSince(start);
    r.pairs = w.comparePairCount();
    r.rows = w.rg_ResultList.rowCount();
    QString checksum;
    for (qint32 row = 0; row < w.rg_ResultList.rowCount(); ++row) {
        const QString c = w.rg_ResultList.rg_GetCellText(row, 3);
        if (row == 0 || c != checksum)
            r.groups.append(QStringList());
        r.groups.last().append(w.rg_ResultList.rg_GetCellText(row, 0));
        checksum = c;
    }
    for (QStringList& g : r.groups)
        std::sort(g.begin() + 1, g.end());  // the anchor first, its partners in any order
    return r;
}

// The whole run as a user starts it: the panels set, the start button pressed, the folder question
// answered with the tree. The time from the press to the run's end, and the rows it listed.
double runThroughTheButton(const QString& folder, bool content, const QString& similarity, qint64& rows)
{
    rg_ZhuChuangKouLei w;
    w.rg_CreateMainWindow();
    w.rg_DuplicateOptionGroup.rg_CheckMember(content ? &w.rg_DupContentOption : &w.rg_DupNameOption);
    w.rg_SimilarityCombo.rg_SetText(similarity);
    w.rg_ListDuplicatesCombo.rg_SetText(QStringLiteral("列出所有"));
    w.rg_FilterCombo.rg_SetText(QStringLiteral("*.*"));
    const plat::ModalHandler previous = plat::setModalHandler([&](const plat::ModalRequest& r) {
        using rg_VelmoraMingLingJi_ChuangKouZuJian_MuLuShu::rg_VelmoraLiuLanWenJianGaLei;
        if (auto* browse = dynamic_cast<rg_VelmoraLiuLanWenJianGaLei*>(r.subject)) {
            browse->pathEdit()->setText(folder);
            browse->rg_OnButtonClick(&browse->rg_OkButton);
        }
        return 0;
    });
    const auto start = benchsupport::Clock::now();
    w.rg_StartButton.rg_Clicked.fire(&w.rg_StartButton, 0);
    const double ms = benchsupport::msSince(start);
    plat::setModalHandler(previous);
    rows = w.rg_ResultList.rowCount();
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    int n = 0;
    bool verify = false;
    bool content = false;
    QString root;
    QString similarity;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verify") == 0)
            verify = true;
        else if (std::strcmp(argv[i], "--content") == 0)
            content = true;
        else if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc)
            root = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--similarity") == 0 && i + 1 < argc)
            similarity = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            n = std::max(2, std::atoi(argv[i]));
    }
    if (n == 0)
        n = content ? 20000 : 100000;
    if (similarity.isEmpty())
        similarity = content ? QStringLiteral("90%") : QStringLiteral("80%");
    QTemporaryDir home;
    qputenv("PELLIDOR_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    QString folder = root;
    if (folder.isEmpty()) {
        folder = QDir::tempPath() + QStringLiteral("/pellidor_similar_bench_%1_%2_%3")
                                        .arg(content ? QStringLiteral("texts") : QStringLiteral("names"))
                                        .arg(n)
                                        .arg(::getuid());
        if (!(content ? makeTextFolder(folder, n) : makeFolder(folder, n))) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
            return 1;
        }
    }
    const double loadBefore = loadAverage();
    const Result r = runOnce(folder, content, similarity, false);
    std::printf("%s at %s, %lld files%s%s, cores %u\n", content ? "contents" : "names", qPrintable(similarity),
                static_cast<long long>(r.files), root.isEmpty() ? "" : " in ", qPrintable(root),
                std::thread::hardware_concurrency());
    std::printf("walk    %10.1f ms\n", r.walkMs);
    std::printf("compare %10.1f ms  (%lld pairs compared, %lld groups, %lld rows)  load average %.1f / %.1f\n",
                r.compareMs, static_cast<long long>(r.pairs), static_cast<long long>(r.groups.size()),
                static_cast<long long>(r.rows), loadBefore, loadAverage());
    if (!root.isEmpty()) {
        std::vector<double> times;
        qint64 rows = 0;
        const double load = loadAverage();
        for (int k = 0; k < runs; ++k)
            times.push_back(runThroughTheButton(folder, content, similarity, rows));
        std::sort(times.begin(), times.end());
        std::printf("whole run through the start button %8.1f ms [%.0f-%.0f] (%d runs, %lld rows)  load average %.1f / "
                    "%.1f\n",
                    times[times.size() / 2], times.front(), times.back(), runs, static_cast<long long>(rows), load,
                    loadAverage());
    }
    if (verify) {
        const Result ref = runOnce(folder, content, similarity, true);
        std::printf("reference %8.1f ms, groups %s\n", ref.compareMs, ref.groups == r.groups ? "equal" : "DIFFER");
        return ref.groups == r.groups ? 0 : 2;
    }
    return 0;
}
