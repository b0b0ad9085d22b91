// The editor with a 100 MiB file, UTF-8 and GBK: opening it until the status bar shows it, and
// saving it after one character was typed at its end, beside the standard tools' conversion of
// the same file (iconv there and back, a copy and a sync). Offscreen.
#include "bench_support.h"
#include "editor/editor_window.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>
#include <fstream>
#include <string>

using namespace rg_Quorin_app;

using benchsupport::resetPeak;
using benchsupport::statusKiB;

namespace {

struct Figures {
    double open = 0;
    double save = 0;
    double peakMiB = 0;
};

Figures runOnce(const QString& path, qint64 size)
{
    using namespace benchsupport;
    Figures f;
    const long before = statusKiB("VmRSS:");
    resetPeak();
    {
        rg_DuoBiaoQianJiShiBenZhuChuangKouLei editor;
        editor.rg_CreateWindow(nullptr, 1000, 600);
        editor.show();
        QCoreApplication::processEvents();
        auto start = Clock::now();
        editor.rg_OpenFiles({path});
        if (!editor.statusPart(6)->text().endsWith(path))
            std::fprintf(stderr, "the status bar does not show the file\n");
        f.open = msSince(start);
        auto* box = editor.rg_GetCurrentEditBox();
        box->SendScintilla(rg_DuoBiaoQianJiShiBenZhuChuangKouLei::Box::SCI_DOCUMENTEND);
        box->rg_InsertText(QStringLiteral("x"));
        start = Clock::now();
        const qint32 saved = editor.rg_SaveDocument(editor.rg_GetCurrentDocument(), 0, 0, QString());
        f.save = msSince(start);
        if (saved != 1 || plat::statPath(path).size != size + 1)
            std::fprintf(stderr, "the save did not write the file (%d)\n", saved);
        f.peakMiB = double(statusKiB("VmHWM:") - before) / 1024.0;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plat::setSystemCodePageForTesting(936);
    plat::setMessageBoxHandler([](const plat::MessageBoxRequest& r) {
        std::fprintf(stderr, "asked: %s\n", qPrintable(r.text));
        return int(plat::IdYes);
    });
    const QString folder = QStringLiteral("/tmp/pellidor-editor-bench");
    plat::makeFolderChain(folder);
    const QString utf8 = folder + QStringLiteral("/utf8.txt");
    const QString gbk = folder + QStringLiteral("/gbk.txt");
    const qint64 target = qint64(100) * 1024 * 1024;
    if (plat::statPath(utf8).size < target || !plat::statPath(gbk).exists()) {
        const QString line = QStringLiteral("多标签记事本打开大文件时的速度与内存，第") +
                             QStringLiteral("一二三四五六七八九十") + QStringLiteral("行 text 123\n");
        QString text;
        const QByteArray lineBytes = line.toUtf8();
        const qint64 lines = target / lineBytes.size() + 1;
        text.reserve(line.size() * lines);
        for (qint64 i = 0; i < lines; ++i)
            text += line;
        plat::writeFileSafely(utf8, text.toUtf8());
        plat::writeFileSafely(gbk, plat::encodeCharset(text, "GBK", nullptr));
    }
    struct File {
        const char* name;
        QString path;
        const char* charset;
        double goal;
    };
    for (const File& file : {File{"UTF-8", utf8, "UTF-8", 1.5}, File{"GBK", gbk, "GBK", 1.75}}) {
        // Each save adds one character: start every run from the same content.
        QByteArray original;
        plat::readWholeFile(file.path, original);
        std::vector<double> opens, saves, peaks, tools;
        for (int run = 0; run < 3; ++run) {
            plat::writeFileSafely(file.path, original);
            const Figures f = runOnce(file.path, original.size());
            opens.push_back(f.open);
            saves.push_back(f.save);
            peaks.push_back(f.peakMiB);
            const std::string script = std::string("iconv -f ") + file.charset +
                                       " -t UTF-8 \"$1/in\" > \"$1/T1\" && iconv -f UTF-8 -t " + file.charset +
                                       " \"$1/T1\" > \"$1/T2\" && cp \"$1/T2\" \"$1/T3\" && sync \"$1/T3\"; echo 0";
            plat::writeFileSafely(folder + QStringLiteral("/in"), original);
            long ignored = 0;
            tools.push_back(benchsupport::timeCountingCommand(script.c_str(), folder.toStdString(), ignored));
        }
        plat::writeFileSafely(file.path, original);
        const double open = benchsupport::median(opens);
        const double save = benchsupport::median(saves);
        const double tool = benchsupport::median(tools);
        std::printf("%s %.0f MiB: open %.0f ms, save %.0f ms, sum %.0f ms; tools %.0f ms; ratio %.2f (goal %.2f); "
                    "memory added %.0f MiB = %.1f x the file (goal 4)\n",
                    file.name, double(original.size()) / 1048576.0, open, save, open + save, tool, (open + save) / tool,
                    file.goal, benchsupport::median(peaks),
                    benchsupport::median(peaks) * 1048576.0 / double(original.size()));
    }
    return 0;
}
