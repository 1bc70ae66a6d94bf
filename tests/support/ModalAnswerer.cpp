/*
 * Polls for the application's active modal widget on a timer, hands it to the test's action, and
 * counts each time the action reports it handled the widget.
 */
#include "support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>

namespace qel::test {

ModalAnswerer::ModalAnswerer(std::function<bool(QWidget*)> act, int intervalMs)
    : act_(std::move(act)) {
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::tick);
    timer_.start(intervalMs);
}

void ModalAnswerer::tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) {
        return;
    }
    if (act_(modal)) {
        ++handled_;
    }
}

bool clickButton(QWidget* modal, const QString& text) {
    const auto buttons = modal->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons) {
        // Ampersands mark shortcut keys, so both sides drop them: a button labelled &Yes matches
        // Yes. The first match is clicked.
        if (b->text().remove(QLatin1Char('&')) == QString(text).remove(QLatin1Char('&'))) {
            b->click();
            return true;
        }
    }
    return false;
}

} // namespace qel::test
