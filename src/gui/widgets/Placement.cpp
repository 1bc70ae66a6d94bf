/*
 * Centres a window on the primary screen's available area by matching centres; with no primary
 * screen it stays where it is.
 */
#include "gui/widgets/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qel {

void CentreOnDesktop(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
}

} // namespace qel
