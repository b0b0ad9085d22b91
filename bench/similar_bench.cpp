// The similarity compare of names through the real main window, offscreen: a folder of N empty
// files with generated Chinese and ASCII names (4 to 30 units, some in near-copy groups) is made
// once, walked into the compare queue as the filter run queues it, and compared with 重复筛选
// "文件名", 相似度 "80%" and 列出重复 "列出所有".
//
//   similar_bench [N] [--verify]
//
// --verify (best at N = 5000) also runs the pair-by-pair reference and checks the groups.
#include "app/main_window.h"
#include "bench_support.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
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
    if (!plat::makeFolderChain(folder))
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

struct Result {
    double walkMs = 0;
    double compareMs = 0;
    qint64 pairs = 0;
    QList<QStringList> groups;
};

Result runOnce(const QString& folder, bool reference)
{
    BenchWindow w;
    w.rg_CreateMainWindow();
    w.rg_DuplicateOptionGroup.rg_CheckMember(&w.rg_DupNameOption);
    w.rg_SimilarityCombo.rg_SetText(QStringLiteral("80%"));
    w.rg_ListDuplicatesCombo.rg_SetText(QStringLiteral("列出所有"));
    w.rg_ResultList.rg_InsertColumn(3, QStringLiteral("特征值"), 200);
    w.setReferenceCompareForTesting(reference);
    Result r;
    auto start = benchsupport::Clock::now();
    w.rg_FilterWalk.m_stopFlag = 0;
    w.rg_FilterWalk.rg_Walk(folder, QStringLiteral("*.*"), 0, QString(), 0, 0);
    r.walkMs = benchsupport::msSince(start);
    start = benchsupport::Clock::now();
    w.rg_RunDuplicateCompare();
    r.compareMs = benchsupport::msSince(start);
    r.pairs = w.comparePairCount();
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

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    int n = 100000;
    bool verify = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verify") == 0)
            verify = true;
        else
            n = std::max(2, std::atoi(argv[i]));
    }
    QTemporaryDir home;
    qputenv("PELLIDOR_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    const QString folder = QDir::tempPath() + QStringLiteral("/pellidor_similar_bench_%1").arg(n);
    if (!makeFolder(folder, n)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    const Result r = runOnce(folder, false);
    std::printf("files %d, cores %u\n", n, std::thread::hardware_concurrency());
    std::printf("walk    %10.1f ms\n", r.walkMs);
    std::printf("compare %10.1f ms  (%lld pairs compared, %lld groups)\n", r.compareMs, static_cast<long long>(r.pairs),
                static_cast<long long>(r.groups.size()));
    if (verify) {
        const Result ref = runOnce(folder, true);
        std::printf("reference %8.1f ms, groups %s\n", ref.compareMs, ref.groups == r.groups ? "equal" : "DIFFER");
        return ref.groups == r.groups ? 0 : 2;
    }
    return 0;
}
