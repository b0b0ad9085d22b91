#pragma once
// The program object: prepares the process-wide state and creates the main window, behind a guard
// that turns an escaping exception into an error box and exit code -1.
#include "app/main_window.h"

#include <functional>

namespace rg_Quorin_app {

class rg_startup_class {
public:
    rg_startup_class();
    ~rg_startup_class();
    rg_startup_class(const rg_startup_class&) = delete;
    rg_startup_class& operator=(const rg_startup_class&) = delete;

    rg_ZhuChuangKouLei rg_MainWindow;

    // The guarded start: the start method's result, or the process ends with exit code -1.
    qint32 rg_RunStart();
    // Prepares the process-wide state and creates the main window; 1 once it was asked for.
    qint32 rg_Start();

    // Replaceable for tests: what rg_Start runs (default: the real start) and how the process ends.
    using StartFunction = std::function<qint32(rg_startup_class&)>;
    static void setStartForTesting(StartFunction start);
    static void setProcessExitForTesting(std::function<void(int)> exitProcess);
};

// The one program object while it exists.
extern rg_startup_class* rg_ProgramObject;

// True when a tracer (a debugger) is attached to this process.
bool debuggerAttached();

}  // namespace rg_Quorin_app
