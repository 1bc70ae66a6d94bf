/*
 * Reports the first painting of a table view that holds rows. An event filter on the view's
 * viewport waits for a Paint event while the model has at least one row. It then posts a
 * zero-delay callback that prints "shown", flushes standard output and closes the main window. The
 * reported_ flag makes this happen once.
 */
#include "gui/app/ShownProbe.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace qel {
namespace {

class ShownProbe : public QObject {
public:
    ShownProbe(QTableView& list, QWidget& mainWindow)
        : QObject(&list), list_(list), mainWindow_(mainWindow) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!reported_ && watched == list_.viewport() && event->type() == QEvent::Paint &&
            list_.model() != nullptr && list_.model()->rowCount() > 0) {
            reported_ = true;
            // After this painting has reached the screen.
            QTimer::singleShot(0, &mainWindow_, [window = &mainWindow_] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                window->close();
            });
        }
        // Never consumes the event, so the viewport still paints as usual.
        return false;
    }

private:
    QTableView& list_;
    QWidget& mainWindow_;
    bool reported_ = false;
};

} // namespace

bool shownProbeWanted() {
    return qEnvironmentVariableIntValue("QEL_SHOWN_PROBE") == 1;
}

void armShownProbe(QTableView& list, QWidget& mainWindow) {
    list.viewport()->installEventFilter(new ShownProbe(list, mainWindow));
}

} // namespace qel
