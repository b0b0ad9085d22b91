// Program entry: Qt's own scaling off (the program scales itself), one program object, the
// guarded start, then the message loop while a main window exists.
#include "app/main_window.h"
#include "app/startup.h"
#include "platform/ui/desktop_services.h"
#include "platform/ui/scale.h"
#include "platform/ui/svg_render_process.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Started to draw a downloaded picture: does that, and nothing else.
    plat::ui::runSvgRenderModeIfAsked(argc, argv);
    plat::ui::disableQtScaling();
    QApplication app(argc, argv);
    // The desktop entry an installed program is started from: the desktop shows its name and icon
    // for the program's windows.
    QApplication::setDesktopFileName(QStringLiteral(PELLIDOR_APP_ID));
    // The largest window: the main window (the editor's is as tall and narrower).
    plat::ui::fitScaleToWorkArea(
        QSize(rg_Quorin_app::rg_ZhuChuangKouLei::DesignWidth, rg_Quorin_app::rg_ZhuChuangKouLei::DesignHeight));
    // The boxes Qt draws for the program (message boxes) at the program's scale, not at Qt's.
    plat::ui::scaleApplicationFont();
    plat::installDesktopServices();
    auto* program = new rg_Quorin_app::rg_startup_class;
    int code = 0;
    if (program->rg_RunStart() != 0 && program->rg_MainWindow.hasWindow())
        code = app.exec();
    else
        code = -1;
    delete program;
    return code;
}
