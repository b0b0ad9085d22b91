#include "platform/ui/scale.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <cmath>
#include <limits>

namespace plat::ui {

namespace {
std::atomic<double> g_testFactor{0.0};
std::atomic<double> g_screenFactor{0.0};
}  // namespace

void disableQtScaling() { qputenv("QT_ENABLE_HIGHDPI_SCALING", "0"); }

namespace {

// floor(factor x v + 0.5), as designToPixels rounds.
double scaled(double factor, int v) { return std::floor(factor * v + 0.5); }

}  // namespace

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
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        factor = screen->logicalDotsPerInchY() / 96.0;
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

}  // namespace plat::ui
