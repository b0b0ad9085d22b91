/*
 * Installs the desktop-backed services in one call and loads the translator separately, reporting
 * success only for the latter.
 */
#include "platform/ui/desktop_services.h"

#include "platform/ui/qt_clipboard.h"
#include "platform/ui/qt_message_box.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace plat {

void installDesktopServices()
{
    installQtMessageBox();
    installQtClipboard();
    installQtChineseTranslation();
}

bool installQtChineseTranslation()
{
    auto* app = QCoreApplication::instance();
    // The application object is the translator's parent and keeps it alive after success.
    if (!app)
        return false;
    // The program speaks only Chinese, whatever the locale says.
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // Otherwise the unused translator would stay with the application until exit.
        delete translator;
        return false;
    }
    return true;
}

}  // namespace plat
