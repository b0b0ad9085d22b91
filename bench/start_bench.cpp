// Process start to the main window shown. Each run starts this program again as a child that
// builds the program object and its main window as the real program does; the child reports the
// time from just before its start to the window's first paint, then closes the window (which
// writes the settings and the icon cache). A first untimed run in a fresh program folder writes
// the icon cache, so the timed runs start with it present.
//
//   start_bench [--runs K]
#include "app/startup.h"
#include "platform/ui/desktop_services.h"
#include "platform/ui/scale.h"

#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

const char* const kStartVariable = "START_BENCH_T0_NS";

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Reports the first paint of the watched window once, then closes it.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(qint64 startNs) : m_startNs(startNs) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint) {
            m_seen = true;
            std::printf("%.1f\n", double(monotonicNs() - m_startNs) / 1e6);
            std::fflush(stdout);
            auto* window = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, window, [window] { window->close(); });
        }
        return false;
    }

private:
    qint64 m_startNs;
    bool m_seen = false;
};

int runChild(int argc, char** argv, qint64 startNs)
{
    plat::ui::disableQtScaling();
    QApplication app(argc, argv);
    plat::installDesktopServices();
    auto* program = new rg_Quorin_app::rg_startup_class;
    FirstPaint watch(startNs);
    program->rg_MainWindow.installEventFilter(&watch);
    int code = 1;
    if (program->rg_RunStart() != 0 && program->rg_MainWindow.hasWindow())
        code = app.exec();
    program->rg_MainWindow.removeEventFilter(&watch);
    delete program;
    return code;
}

// One child run; the shown time in ms, or a negative value when the child failed.
double runOnce(const QString& self, const QProcessEnvironment& baseEnv)
{
    QProcessEnvironment env = baseEnv;
    QProcess child;
    const qint64 start = monotonicNs();
    env.insert(QString::fromLatin1(kStartVariable), QString::number(start));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double ms = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* t0 = std::getenv(kStartVariable); t0 && *t0)
        return runChild(argc, argv, std::atoll(t0));

    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "start_bench: no temporary folder\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLIDOR_HOME"), home.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString self = QCoreApplication::applicationFilePath();

    // The first start writes the icon cache at its close; it is not counted.
    if (runOnce(self, env) < 0) {
        std::fprintf(stderr, "start_bench: the program did not start\n");
        return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = runOnce(self, env);
        if (ms < 0) {
            std::fprintf(stderr, "start_bench: run %d failed\n", i + 1);
            return 1;
        }
        times.push_back(ms);
        std::printf("run %d: %.1f ms\n", i + 1, ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("process start to main window shown, icon cache present: median %.1f ms, best %.1f ms "
                "(%d runs; goal < 500 ms)\n",
                times[times.size() / 2], times.front(), runs);
    return 0;
}
