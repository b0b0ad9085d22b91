#pragma once
// SVG documents from elsewhere (the banner's news icon) are drawn in a child process: this program
// started in its render mode, limited in CPU time and address space, and given about a second once
// it has started. A document that passes the SVG check may still take seconds and gigabytes to draw
// (long dashed outlines, wide strokes drawn many times); the GUI thread never waits for it, and the
// window's memory never holds it. The program's own icons stay on the in-process path.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QProcess;

namespace plat::ui {

// The first argument that starts the program in its render mode. It reads the document on standard
// input and writes "R" once it is ready to read, then the image file.
inline constexpr char kSvgRenderArgument[] = "--render-downloaded-svg";

// Called first thing in main(): in the render mode, renders and ends the process; otherwise returns.
void runSvgRenderModeIfAsked(int argc, char** argv);

class SvgRenderProcess : public QObject {
public:
    using Done = std::function<void(const QByteArray& image)>;

    explicit SvgRenderProcess(QObject* parent = nullptr);
    // Ends a render under way without calling its done.
    ~SvgRenderProcess() override;

    // Starts rendering the document into a width x height image file (renderSvg's format and
    // background). done is called once, later, on this thread: with the image, or empty when the
    // document is refused or has no size, the child could not start, failed, ended by a limit, or
    // did not finish in time. A render under way is stopped first.
    void start(const QByteArray& source, int width, int height, qint32 background, int format, Done done);
    // Ends a render under way (its child is killed); its done is not called.
    void stop();
    // From start until done has been called (or stop).
    bool running() const { return m_process != nullptr || m_resultPending; }
    // The child's process id while a render runs, else 0.
    qint64 processId() const;

    // The child's limits: CPU seconds beyond its start, and address space beyond its size at start.
    static constexpr int CpuSeconds = 2;
    static constexpr qint64 AddressSpaceBytes = 256LL * 1024 * 1024;
    // How long the child may take once ready, and to start.
    static constexpr int RenderMs = 1000;
    static constexpr int StartMs = 30000;

    // Tests: the program started in the render mode (default: this program's executable), and the
    // times a start and a render may take (0: StartMs, RenderMs).
    static void setProgramForTesting(const QString& program);
    static void setTimesForTesting(int startMs, int renderMs);

private:
    void onOutput();
    void finish(bool success);

    QProcess* m_process = nullptr;
    QTimer m_deadline;
    QByteArray m_output;
    qint64 m_outputCap = 0;
    bool m_ready = false;
    bool m_resultPending = false;
    quint64 m_run = 0;  // counts starts and stops: a result posted for an earlier run is dropped
    Done m_done;
};

}  // namespace plat::ui
