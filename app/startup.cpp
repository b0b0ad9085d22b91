#include "app/startup.h"

#include "config/product_texts.h"
#include "controls/control_state_store.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/runtime_exception.h"

#include <QFile>

#include <cstdlib>
#include <malloc.h>

namespace rg_Quorin_app {

rg_startup_class* rg_ProgramObject = nullptr;

namespace {

rg_startup_class::StartFunction g_start;
std::function<void(int)> g_exit;

void endProcess(int code)
{
    if (g_exit)
        g_exit(code);
    else
        std::exit(code);
}

void reportFailure(const QString& text)
{
    plat::messageBox(nullptr, text, QStringLiteral("运行时异常"), plat::MbOk | plat::MbIconError);
}

}  // namespace

rg_startup_class::rg_startup_class() { rg_ProgramObject = this; }

rg_startup_class::~rg_startup_class()
{
    if (rg_ProgramObject == this)
        rg_ProgramObject = nullptr;
}

void rg_startup_class::setStartForTesting(StartFunction start) { g_start = std::move(start); }

void rg_startup_class::setProcessExitForTesting(std::function<void(int)> exitProcess)
{
    g_exit = std::move(exitProcess);
}

bool debuggerAttached()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed() != "0";
    }
    return false;
}

qint32 rg_startup_class::rg_RunStart()
{
    auto run = [this] { return g_start ? g_start(*this) : rg_Start(); };
    if (debuggerAttached())
        return run();
    try {
        return run();
    } catch (const plat::RuntimeException& e) {
        reportFailure(QStringLiteral("俘获到异常,代码值为: %1, 描述为: %2").arg(e.code).arg(e.description));
    } catch (...) {
        reportFailure(QStringLiteral("程序在运行时抛出了未被管理的异常"));
    }
    endProcess(-1);
    return -1;
}

qint32 rg_startup_class::rg_Start()
{
    // The filter run's workers allocate and free a text per file: each grows its heap by at least
    // 32 MiB at a time instead of the allocator's 128 KiB, so that tens of thousands of small files
    // do not each cost a change of the mapping (on a virtual machine, a flush on every processor).
    // Untouched room costs no memory.
    mallopt(M_TOP_PAD, 32 << 20);
    // Linux binds no table of system functions by name: our platform functions are linked.
    rg_Velmora_MingLingJi::fillProductTexts();
    rg_Velmora_MingLingJi::rg_SharedControlStateStore.rg_LoadFromFile(
        plat::programFolder() + QStringLiteral("/软件配置.ini"), 2);
    rg_MainWindow.rg_CreateMainWindow();
    return 1;
}

}  // namespace rg_Quorin_app
