#pragma once
// Answers real modal widgets in GUI tests: a short repeating timer finds
// the active modal widget and runs the given action on it (typically a click
// on one of its buttons). Stops with the object.

#include <QObject>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace qel::test {

class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    // `act` returns true when it has handled the widget; the answerer then
    // stays armed for the next modal widget.
    explicit ModalAnswerer(std::function<bool(QWidget*)> act, int intervalMs = 20);
    [[nodiscard]] int handled() const { return handled_; }

private:
    void tick();
    std::function<bool(QWidget*)> act_;
    QTimer timer_;
    int handled_ = 0;
};

// Clicks the button whose text is `text` in a message box or dialog.
bool clickButton(QWidget* modal, const QString& text);

} // namespace qel::test
