/*
 * Saves the main window's normal geometry as four comma-separated integers and restores it. On
 * restore the size is clamped to the window's limits, and a rectangle that no screen shows enough
 * of is recentred. OnAScreen judges reachability against each screen's available area.
 */
#include "app/gui/window_geometry.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace vermaline::gui {

namespace {

// How much of the window a screen must show for the user to reach its title bar.
constexpr int kReachable = 48;

bool OnAScreen(const QRect& geometry) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = screen->availableGeometry().intersected(geometry);
        // At least 48 by 48 pixels must overlap a single screen: a window hanging 30 pixels onto
        // the desktop counts as lost.
        if (seen.width() >= kReachable && seen.height() >= kReachable) return true;
    }
    return false;
}

} // namespace

std::string GeometryText(const QWidget& window) {
    const QRect g = window.isMaximized() || window.isFullScreen() ? window.normalGeometry() : window.geometry();
    return QString("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).toStdString();
}

void RestoreGeometry(QWidget& window, const std::string& text) {
    const QStringList parts = QString::fromStdString(text).split(',');
    if (parts.size() != 4) return;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return;
    }
    QRect geometry(values[0], values[1], values[2], values[3]);
    // Example: a stored 100x80 with a 400x300 minimum becomes 400x300 before the screen test, so
    // the test sees the real size.
    geometry.setSize(geometry.size().expandedTo(window.minimumSize()).boundedTo(window.maximumSize()));
    if (!OnAScreen(geometry)) {
        const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
        if (screen) geometry.moveCenter(screen->availableGeometry().center());
    }
    window.setGeometry(geometry);
}

} // namespace vermaline::gui
