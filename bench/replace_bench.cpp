// The find and replace panel's replace-all over a 50 MiB UTF-8 document with CR LF lines, through
// the real editor window offscreen: plain (case kept) and by regular expression, each from the
// click to the document holding the result, beside sed and sed -E writing the same result to a
// file. The document must equal sed's output byte for byte.
#include "bench_support.h"
#include "editor/editor_window.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <time.h>

using namespace rg_Quorin_app;
using Box = rg_DuoBiaoQianJiShiBenZhuChuangKouLei::Box;

using benchsupport::resetPeak;
using benchsupport::statusKiB;

namespace {

const char* const Word = "zebra";
const char* const Other = "quail";

// Deterministic text: lines of ASCII words and Chinese characters, the word about once in 310
// bytes, none of the other words containing it.
QByteArray makeText(qint64 target, long& occurrences)
{
    static const char* const words[] = {"alpha", "river", "stone", "light", "green", "north", "table", "orbit",
                                        "pixel", "cloud", "ember", "frost", "maple", "quiet", "rapid", "solar"};
    static const char* const chinese[] = {"文件", "筛选", "编辑", "替换", "查找", "内容", "速度", "记事本"};
    QByteArray text;
    text.reserve(target + 256);
    quint32 state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    occurrences = 0;
    while (text.size() < target) {
        const int count = 8 + int(next() % 8);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += ' ';
            const quint32 pick = next() % 100;
            if (pick < 2) {
                text += Word;
                ++occurrences;
            } else if (pick < 30) {
                text += chinese[next() % 8];
            } else {
                text += words[next() % 16];
            }
        }
        text += "\r\n";
    }
    return text;
}

QByteArrayView documentBytes(const Box* box)
{
    const long length = box->SendScintilla(Box::SCI_GETTEXTLENGTH);
    return QByteArrayView(reinterpret_cast<const char*>(box->SendScintilla(Box::SCI_GETCHARACTERPOINTER)), length);
}

// CPU time of this thread, and of the finished child processes, in ms: on a busy machine these
// compare the work done better than wall time, which includes waiting for a core.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double childrenCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    const auto ms = [](const timeval& v) { return double(v.tv_sec) * 1000.0 + double(v.tv_usec) / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

void click(QWidget* button)
{
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(button, &release);
}

struct Kind {
    const char* name;
    bool regex;
    QString find;
    QString replacement;
    std::string sed;
};

}  // namespace

int main(int argc, char** argv)
{
    using namespace benchsupport;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plat::setSystemCodePageForTesting(936);
    plat::setMessageBoxHandler([](const plat::MessageBoxRequest& r) {
        std::fprintf(stderr, "asked: %s\n", qPrintable(r.text));
        return int(plat::IdOk);
    });
    const QString folder = QStringLiteral("/tmp/pellidor-replace-bench");
    plat::makeFolderChain(plat::UserPath(folder));
    const QString path = folder + QStringLiteral("/in.txt");
    const QString out = folder + QStringLiteral("/out.txt");
    const qint64 target = qint64(50) * 1024 * 1024;
    QByteArray original;
    if (plat::statPath(path).size < target || plat::readWholeFile(path, original) != plat::ReadStatus::Ok) {
        long occurrences = 0;
        original = makeText(target, occurrences);
        plat::writeFileSafely(plat::OwnPath(path), original);
    }
    std::printf("text %.1f MiB, \"%s\" %lld times\n", double(original.size()) / 1048576.0, Word,
                static_cast<long long>(original.count(Word)));

    rg_DuoBiaoQianJiShiBenZhuChuangKouLei editor;
    editor.rg_CreateWindow(nullptr, 1000, 600);
    editor.show();
    QCoreApplication::processEvents();
    editor.rg_OpenFiles({path});
    editor.rg_ExecuteMenuCommand(&editor, 0, 20072);
    rg_ChaZhaoTiHuanMianBanLei& panel = editor.rg_FindPanel;
    panel.rg_MatchCaseCheck.rg_Checked = 1;
    Box* box = editor.rg_GetCurrentEditBox();

    {
        // The edit component's own part of every figure: its whole-text replacement, once into an
        // empty box without undo (as a file is loaded) and once over the text with undo (as a
        // replace-all does).
        std::vector<double> load, replace;
        for (int run = 0; run < 3; ++run) {
            box->SendScintilla(Box::SCI_SETUNDOCOLLECTION, 0UL);
            box->SendScintilla(Box::SCI_CLEARALL);
            auto start = Clock::now();
            box->SendScintilla(Box::SCI_SETTEXT, 0UL, original.constData());
            load.push_back(msSince(start));
            box->SendScintilla(Box::SCI_SETUNDOCOLLECTION, 1UL);
            start = Clock::now();
            box->SendScintilla(Box::SCI_SETTEXT, 0UL, original.constData());
            replace.push_back(msSince(start));
            box->SendScintilla(Box::SCI_EMPTYUNDOBUFFER);
        }
        std::printf("SCI_SETTEXT alone: into an empty box without undo %.0f ms, over the text with undo %.0f ms\n",
                    median(load), median(replace));
    }
    const Kind kinds[] = {
        {"全部替换", false, QString::fromLatin1(Word), QString::fromLatin1(Other),
         std::string("sed 's/") + Word + "/" + Other + "/g' \"$1/in.txt\" > \"$1/out.txt\"; echo 0"},
        {"正则全部替换", true, QStringLiteral("zebr(a)"), QStringLiteral("qu$1il"),
         "sed -E 's/zebr(a)/qu\\1il/g' \"$1/in.txt\" > \"$1/out.txt\"; echo 0"},
    };
    bool allEqual = true;
    for (const Kind& kind : kinds) {
        rg_ChaZhaoTiHuanMianBanLei::setBoxText(panel.rg_FindBox, kind.find);
        rg_ChaZhaoTiHuanMianBanLei::setBoxText(panel.rg_ReplaceBox, kind.replacement);
        std::vector<double> ours, peaks, tools, oursCpu, toolsCpu;
        long ignored = 0;
        timeCountingCommand(kind.sed.c_str(), folder.toStdString(), ignored);  // warm
        for (int run = 0; run < 3; ++run) {
            // Every run starts from the file's text with an empty undo history.
            box->SendScintilla(Box::SCI_SETTEXT, 0UL, original.constData());
            box->SendScintilla(Box::SCI_EMPTYUNDOBUFFER);
            box->SendScintilla(Box::SCI_SETSAVEPOINT);
            box->SendScintilla(Box::SCI_GOTOPOS, 0UL);
            QCoreApplication::processEvents();
            const long before = statusKiB("VmRSS:");
            resetPeak();
            const auto start = Clock::now();
            const double cpu = threadCpuMs();
            click(kind.regex ? &panel.rg_RegexReplaceAllButton : &panel.rg_ReplaceAllButton);
            ours.push_back(msSince(start));
            oursCpu.push_back(threadCpuMs() - cpu);
            peaks.push_back(double(statusKiB("VmHWM:") - before) / 1024.0);
            const double childCpu = childrenCpuMs();
            tools.push_back(timeCountingCommand(kind.sed.c_str(), folder.toStdString(), ignored));
            toolsCpu.push_back(childrenCpuMs() - childCpu);
        }
        QByteArray expected;
        plat::readWholeFile(out, expected);
        const bool equal = documentBytes(box) == QByteArrayView(expected);
        allEqual = allEqual && equal;
        const double mine = median(ours);
        const double sed = median(tools);
        std::printf("%s: %.0f ms, memory added %.0f MiB; sed%s %.0f ms; ratio %.2f (goal 6); %s\n", kind.name, mine,
                    median(peaks), kind.regex ? " -E" : "", sed, mine / sed,
                    equal ? "equal to sed's output" : "DIFFERS from sed's output");
        std::printf("    CPU time: %.0f ms against %.0f ms, ratio %.2f\n", median(oursCpu), median(toolsCpu),
                    median(oursCpu) / median(toolsCpu));
    }
    return allEqual ? 0 : 1;
}
