#include "platform/ui/scale.h"

#include "platform/shell_open.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

namespace plat::ui {

namespace {
std::atomic<double> g_testFactor{0.0};
std::atomic<double> g_screenFactor{0.0};

// The factors the user gave Qt, taken over before the application object exists.
bool g_qtFactorsTaken = false;
double g_globalFactor = 1.0;
QString g_screenFactorsList;

std::optional<QByteArray> variable(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

// A factor Qt would take: a finite number above 0.
double positiveFactor(QStringView text)
{
    bool ok = false;
    const double factor = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(factor) && factor > 0 ? factor : 0.0;
}

// floor(factor x v + 0.5), as designToPixels rounds.
double scaled(double factor, int v) { return std::floor(factor * v + 0.5); }

}  // namespace

void disableQtScaling()
{
    if (!g_qtFactorsTaken) {
        g_qtFactorsTaken = true;
        for (const char* name : {"QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"})
            setLaunchedProgramVariable(name, variable(name));
        if (const double global = positiveFactor(qEnvironmentVariable("QT_SCALE_FACTOR")); global > 0)
            g_globalFactor = global;
        g_screenFactorsList = qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS");
    }
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Qt applies these even with its scaling off: every pixel the program draws would be stretched
    // again, and the windows fitted to the screen would outgrow it.
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
}

double screenFactorFromList(const QString& factors, const QString& screenName, int screenIndex)
{
    // As Qt reads it: entries that give no factor above 0 are dropped before the order counts.
    int index = 0;
    for (const QStringView entry : QStringView(factors).split(u';')) {
        const qsizetype equals = entry.lastIndexOf(u'=');
        const double factor = positiveFactor(equals < 0 ? entry : entry.sliced(equals + 1));
        if (factor <= 0)
            continue;
        if (equals < 0 ? index == screenIndex : entry.first(equals) == screenName)
            return factor;
        ++index;
    }
    return 0.0;
}

double scaleFactor()
{
    const double forced = g_testFactor.load(std::memory_order_relaxed);
    if (forced > 0)
        return forced;
    double factor = g_screenFactor.load(std::memory_order_relaxed);
    if (factor > 0)
        return factor;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 1.0;  // not taken yet: a screen appears with the application object
    factor = 1.0;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        factor =
            screenFactorFromList(g_screenFactorsList, screen->name(), int(QGuiApplication::screens().indexOf(screen)));
        if (!(factor > 0))
            factor = std::max(1.0, screen->logicalDotsPerInchY() / 96.0);
    }
    factor *= g_globalFactor;
    if (!(factor >= 1.0))
        factor = 1.0;
    g_screenFactor.store(factor, std::memory_order_relaxed);
    return factor;
}

double fittingScale(double factor, QSize designSize, QSize workArea)
{
    // The whole client area and the title bar above it must be on the screen; a side edge may
    // stand out by a few pixels.
    const auto fits = [&](double f) {
        return scaled(f, designSize.width()) <= workArea.width() &&
               scaled(f, designSize.height() + UsualTitleBar + UsualFrameEdge) <= workArea.height();
    };
    if (!(factor > 1.0) || fits(factor))
        return std::max(1.0, factor);
    // The steps below the factor: 0.25 apart, the first one strictly below it.
    for (double step = std::ceil(factor * 4 - 1) / 4; step > 1.0; step -= 0.25) {
        if (fits(step))
            return step;
    }
    return 1.0;
}

void fitScaleToWorkArea(QSize designSize)
{
    const double factor = scaleFactor();
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen || g_testFactor.load(std::memory_order_relaxed) > 0)
        return;
    g_screenFactor.store(fittingScale(factor, designSize, screen->availableGeometry().size()),
                         std::memory_order_relaxed);
}

void setScaleFactorForTesting(double factor) { g_testFactor.store(factor > 0 ? factor : 0.0); }

int designToPixels(int v)
{
    // floor, not a cast: a cast truncates towards zero and would put -1 at 0.
    const double pixels = std::floor(scaleFactor() * v + 0.5);
    if (!(pixels > double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(pixels < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return int(pixels);
}

double textDpi() { return 96.0 * scaleFactor(); }

void scaleApplicationFont()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QFont font = QGuiApplication::font();
    if (font.pixelSize() > 0 || !(font.pointSizeF() > 0))
        return;
    font.setPixelSize(std::max(1, int(font.pointSizeF() * textDpi() / 72.0 + 0.5)));
    QGuiApplication::setFont(font);
}

}  // namespace plat::ui
