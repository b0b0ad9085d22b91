#include "platform/ui/svg_render_process.h"

#include "platform/ui/svg_kit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace plat::ui {

namespace {

QString& programForTesting()
{
    static QString program;
    return program;
}

int g_startMsForTesting = 0;
int g_renderMsForTesting = 0;

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool parseNumber(const char* text, qint64& value)
{
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    return error == std::errc() && at == end;
}

// Limits taken once the program has started and before it reads the document: CPU seconds and
// address space on top of what the start used. Relative to the start, so they hold for builds whose
// runtime reserves much address space of its own (sanitizers).
bool limitThisProcess()
{
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return false;
    const rlim_t used = rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
    const rlimit cpu{used + SvgRenderProcess::CpuSeconds, used + SvgRenderProcess::CpuSeconds + 1};
    if (::setrlimit(RLIMIT_CPU, &cpu) != 0)
        return false;
    unsigned long long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "re");
    if (!statm)
        return false;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    if (!read)
        return false;
    const rlim_t size = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + rlim_t(SvgRenderProcess::AddressSpaceBytes);
    const rlimit space{size, size};
    return ::setrlimit(RLIMIT_AS, &space) == 0;
}

[[noreturn]] void renderMode(int argc, char** argv)
{
    // A limit that is hit ends the process by a signal: no core file for it.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    qint64 width = 0, height = 0, background = 0, format = 0;
    if (argc != 6 || !parseNumber(argv[2], width) || !parseNumber(argv[3], height) ||
        !parseNumber(argv[4], background) || !parseNumber(argv[5], format) || width <= 0 || height <= 0 ||
        width > INT_MAX || height > INT_MAX || background < INT_MIN || background > INT_MAX)
        ::_exit(2);
    // Text needs the font database, which needs a GUI application; no window system is used.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    if (!limitThisProcess() || !writeAll(STDOUT_FILENO, "R", 1))
        ::_exit(2);
    QByteArray source;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ::_exit(2);
        if (got == 0)
            break;
        source.append(buffer, got);
        if (source.size() > kMaxSvgBytes)
            ::_exit(3);
    }
    const QByteArray image = renderDownloadedSvg(source, int(width), int(height), qint32(background), int(format));
    if (image.isEmpty())
        ::_exit(3);
    // No exit handlers: the process has done its one job.
    ::_exit(writeAll(STDOUT_FILENO, image.constData(), image.size()) ? 0 : 2);
}

}  // namespace

void runSvgRenderModeIfAsked(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], kSvgRenderArgument) == 0)
        renderMode(argc, argv);
}

SvgRenderProcess::SvgRenderProcess(QObject* parent) : QObject(parent)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { finish(false); });
}

SvgRenderProcess::~SvgRenderProcess()
{
    stop();
    // Children killed and not yet reaped: a killed process ends at once.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        process->disconnect();
        process->kill();
        process->waitForFinished(1000);
    }
}

void SvgRenderProcess::setProgramForTesting(const QString& program) { programForTesting() = program; }

void SvgRenderProcess::setTimesForTesting(int startMs, int renderMs)
{
    g_startMsForTesting = startMs;
    g_renderMsForTesting = renderMs;
}

qint64 SvgRenderProcess::processId() const { return m_process ? m_process->processId() : 0; }

void SvgRenderProcess::start(const QByteArray& source, int width, int height, qint32 background, int format, Done done)
{
    stop();
    m_done = std::move(done);
    m_output.clear();
    m_ready = false;
    // The largest image file the child may write: an uncompressed picture, twice over.
    m_outputCap = 1 + 2 * 4 * qint64(std::max(width, 0)) * qint64(std::max(height, 0)) + 65536;
    const QString program =
        programForTesting().isEmpty() ? QCoreApplication::applicationFilePath() : programForTesting();
    auto* process = new QProcess(this);
    m_process = process;
    process->setProgram(program);
    process->setArguments({QString::fromLatin1(kSvgRenderArgument), QString::number(width), QString::number(height),
                           QString::number(background), QString::number(format)});
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, [this] { onOutput(); });
    connect(process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        onOutput();
        finish(status == QProcess::NormalExit && code == 0 && m_ready);
    });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    m_deadline.start(g_startMsForTesting > 0 ? g_startMsForTesting : StartMs);
    process->start(QIODevice::ReadWrite);
    if (m_process != process)
        return;  // it could not start
    process->write(source);
    process->closeWriteChannel();
}

void SvgRenderProcess::onOutput()
{
    if (!m_process)
        return;
    m_output += m_process->readAllStandardOutput();
    if (!m_ready && !m_output.isEmpty()) {
        if (m_output.front() != 'R') {
            finish(false);
            return;
        }
        // Started: from now on the document is being read and drawn.
        m_ready = true;
        m_deadline.start(g_renderMsForTesting > 0 ? g_renderMsForTesting : RenderMs);
    }
    if (m_output.size() > m_outputCap)
        finish(false);
}

void SvgRenderProcess::finish(bool success)
{
    if (!m_process)
        return;
    const QByteArray image = success ? m_output.mid(1) : QByteArray();
    Done done = std::exchange(m_done, nullptr);
    stop();
    // Always later, never inside start() or a signal of the process being put away.
    const quint64 run = m_run;
    m_resultPending = true;
    QMetaObject::invokeMethod(
        this,
        [this, run, done = std::move(done), image] {
            if (run != m_run)
                return;
            m_resultPending = false;
            if (done)
                done(image);
        },
        Qt::QueuedConnection);
}

void SvgRenderProcess::stop()
{
    ++m_run;
    m_done = nullptr;
    m_resultPending = false;
    m_deadline.stop();
    QProcess* process = std::exchange(m_process, nullptr);
    if (!process)
        return;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();  // later: this may run inside one of its signals
        return;
    }
    // Put away once the killed child has been reaped, without waiting for it here.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

}  // namespace plat::ui
