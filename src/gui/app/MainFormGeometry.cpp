// The main window's place and size: the stored rectangle restored, fitted
// to the window manager's frame once it is known, and stored again at close;
// and the layout when the editor is shown.

#include "gui/app/MainForm.h"

#include "ui_MainForm.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <algorithm>
#include <functional>

namespace qel {

namespace {

constexpr int kClientWidth = 840;
constexpr int kClientHeight = 522;
// Window states as Config.ini stores them.
constexpr std::uint8_t kStateNormal = 0;
constexpr std::uint8_t kStateMinimized = 1;
constexpr std::uint8_t kStateMaximized = 2;

} // namespace

QSize TMainForm::designSize() const {
    // The design's client area lies below the menu bar.
    return {kClientWidth, kClientHeight + ui->MainMenu1->sizeHint().height()};
}

namespace {

// Watches a window until it is ready for `fit`: on each move, resize,
// paint, activation or change of state `ready` is asked, and once it
// answers true `fit` runs after the event (never inside the window's own
// handlers) and the watch ends. A window manager frames a window only after
// it is shown, some time after the show event.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget& window, std::function<bool()> ready, std::function<void()> fit)
        : QObject(&window), ready_(std::move(ready)), fit_(std::move(fit)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
        case QEvent::WindowStateChange:
            if (ready_()) {
                watched->removeEventFilter(this);
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        fit_();
                        deleteLater();
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<bool()> ready_;
    std::function<void()> fit_;
};

} // namespace

void TMainForm::RestoreGeometry() {
    // Config.ini holds the window's normal rectangle with the window
    // manager's frame. The position is set as the frame's (move() places a
    // window's frame); the frame's size is known only once the window is
    // shown and framed, so the stored size is first taken as the window's
    // own and corrected in FitStoredFrameSize(). Where the platform never
    // tells the frame, the stored size stays the window's own size.
    // -1 keeps the design value; a non-positive size would leave no usable
    // window and keeps it too.
    const QSize design = designSize();
    const int width = Settings->Width > 0 ? Settings->Width : design.width();
    const int height = Settings->Height > 0 ? Settings->Height : design.height();
    storedFrameSize_ = QSize(Settings->Width > 0 ? width : -1, Settings->Height > 0 ? height : -1);
    frameFitted_ = false;
    setFixedSize(width, height);

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desk = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, width, height);
    const QRect all = screen != nullptr ? screen->availableVirtualGeometry() : desk;
    const int centredLeft = desk.left() + std::max(0, (desk.width() - width) / 2);
    const int centredTop = desk.top() + std::max(0, (desk.height() - height) / 2);
    int left = Settings->Left != -1 ? Settings->Left : centredLeft;
    int top = Settings->Top != -1 ? Settings->Top : centredTop;
    // A rectangle wholly off the desktop is centred again, and a title bar
    // above the desktop's top edge comes back down, so that the window can
    // always be reached and moved.
    if (!QRect(left, top, width, height).intersects(all)) {
        left = centredLeft;
        top = centredTop;
    }
    top = std::max(top, all.top());
    storedFramePos_ = QPoint(left, top);
    move(storedFramePos_);

    switch (Settings->State) {
    case kStateMinimized:
        setWindowState(Qt::WindowMinimized);
        break;
    case kStateMaximized:
        setWindowState(Qt::WindowMaximized);
        break;
    default:
        break;
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FitStoredFrameSize();
}

void TMainForm::FitStoredFrameSize() {
    if (frameFitted_) {
        return;
    }
    const auto frameOf = [this] { return frameGeometry().size() - geometry().size(); };
    const auto ready = [this, frameOf] {
        const QSize frame = frameOf();
        return (frame.width() > 0 || frame.height() > 0) &&
               !(windowState() &
                 (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    };
    if (!ready()) {
        // Not framed yet, or minimised or maximised (a resize would undo
        // that): fit once the window manager has framed it and it is shown
        // in its normal state. Where no frame ever comes, the stored size
        // stays the window's.
        if (isVisible() && !frameWatched_) {
            frameWatched_ = true;
            new FrameWatch(*this, ready, [this] {
                frameWatched_ = false;
                FitStoredFrameSize();
            });
        }
        return;
    }
    frameFitted_ = true;
    const QSize frame = frameOf();
    const int width =
        storedFrameSize_.width() > 0 ? storedFrameSize_.width() - frame.width() : this->width();
    const int height =
        storedFrameSize_.height() > 0 ? storedFrameSize_.height() - frame.height() : this->height();
    if (editorShown_) {
        resize(std::max(1, width), std::max(1, height)); // the editor's window is resizable
    } else {
        setFixedSize(std::max(1, width), std::max(1, height));
    }
    // The frame where it was stored: showing the editor placed the window
    // by its client area meanwhile.
    move(storedFramePos_);
}

void TMainForm::StoreGeometry() {
    // Framed but not fitted yet (closed at once): fit now, so that what is
    // stored is the rectangle the window was given.
    FitStoredFrameSize();
    // The normal (restored) rectangle with the frame, also while minimised
    // or maximised. The frame is what the window system tells now; where it
    // tells none, the window's own rectangle is stored.
    const Qt::WindowStates state = windowState();
    QRect normal =
        (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? normalGeometry() : geometry();
    if (!normal.isValid()) {
        normal = geometry();
    }
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    normal = normal.marginsAdded(QMargins(client.left() - frame.left(), client.top() - frame.top(),
                                          frame.right() - client.right(),
                                          frame.bottom() - client.bottom()));
    if (!frameFitted_ && frame != client) {
        // Framed, but never in its normal state since the start (minimised
        // or maximised throughout): its normal rectangle is the one it was
        // given, the stored size taken as the frame's.
        normal = QRect(
            storedFramePos_,
            QSize(storedFrameSize_.width() > 0 ? storedFrameSize_.width() : normal.width(),
                  storedFrameSize_.height() > 0 ? storedFrameSize_.height() : normal.height()));
    }
    Settings->Top = normal.top();
    Settings->Left = normal.left();
    Settings->Width = normal.width();
    Settings->Height = normal.height();
    if (state & Qt::WindowMinimized) {
        Settings->State = kStateMinimized;
    } else if (state & Qt::WindowMaximized) {
        Settings->State = kStateMaximized;
    } else {
        Settings->State = kStateNormal;
    }
}

namespace {

// The list's place in the client area: right of the button column.
constexpr int kListLeft = 264;
constexpr int kMargin = 8;
// The least room the list is given beside the buttons.
constexpr int kListMinimumWidth = 160;

QRect availableDesk(const QWidget& window) {
    QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// The window manager's frame around the window (none before it is framed).
QMargins frameMargins(const QWidget& window) {
    const QRect framed = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - framed.left(), client.top() - framed.top(),
            framed.right() - client.right(), framed.bottom() - client.bottom()};
}

// `rect` moved (not resized) to lie on `desk` where it fits.
QRect keptOnDesk(QRect rect, const QRect& desk) {
    if (desk.isEmpty()) {
        return rect;
    }
    rect.moveLeft(std::max(desk.left(), std::min(rect.left(), desk.right() + 1 - rect.width())));
    rect.moveTop(std::max(desk.top(), std::min(rect.top(), desk.bottom() + 1 - rect.height())));
    return rect;
}

} // namespace

QSize TMainForm::editorMinimumSize() const {
    // Every control whole: the button column and some list beside it, the
    // tool bar without its overflow button, the status bar's panels.
    const int clientWidth = kListLeft + kListMinimumWidth + kMargin;
    const int clientHeight = ui->ExitButton->geometry().bottom() + 1 + kMargin;
    const int width =
        std::max({clientWidth, ui->ToolBar1->sizeHint().width(), ui->StatusBar1->sizeHint().width(),
                  ui->MainMenu1->sizeHint().width()});
    const int height = ui->MainMenu1->sizeHint().height() + ui->ToolBar1->sizeHint().height() +
                       clientHeight + ui->StatusBar1->sizeHint().height();
    return {width, height};
}

QSize TMainForm::editorFullSize() const {
    // The design's client area below the tool bar, widened to show every
    // column of the list as it is sized now.
    const QTableView* list = ui->ListView1;
    const int listWidth = Editor->ListContentWidth() + 2 * list->frameWidth() +
                          list->verticalScrollBar()->sizeHint().width();
    const int width = std::max(kClientWidth, kListLeft + listWidth + kMargin);
    const int height = ui->MainMenu1->sizeHint().height() + ui->ToolBar1->sizeHint().height() +
                       kClientHeight + ui->StatusBar1->sizeHint().height();
    return QSize(width, height).expandedTo(editorMinimumSize());
}

void TMainForm::ShowEditor() {
    if (editorShown_) {
        return;
    }
    const bool visible = isVisible();
    if (visible) {
        plainSize_ = size();
    }
    editorShown_ = true;
    ui->ParamEditor1->setChecked(true);
    ui->ToolBar1->show();
    ui->ListView1->show();
    ui->StatusBar1->show();
    for (QMenu* menu : {ui->File1, ui->Edit1, ui->Comm1, ui->Tool1, ui->C1}) {
        menu->menuAction()->setVisible(true);
    }

    // The list beside the buttons wants room: the window can now be resized
    // and maximised, and grows to show the list's columns where its size is
    // not the one stored for it. Changing the flags hides an open window.
    QRect rect = geometry();
    const QMargins frame = frameMargins(*this);
    const QSize minimum = editorMinimumSize();
    QSize wanted = editorFullSize();
    if (!visible) {
        if (storedFrameSize_.width() > 0) {
            wanted.setWidth(0);
        }
        if (storedFrameSize_.height() > 0) {
            wanted.setHeight(0);
        }
    }
    const QRect desk = availableDesk(*this);
    if (!desk.isEmpty()) {
        wanted = wanted.boundedTo(desk.size().shrunkBy(frame));
    }
    rect.setSize(rect.size().expandedTo(wanted).expandedTo(minimum));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setMinimumSize(minimum);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (visible) {
        setGeometry(keptOnDesk(rect.marginsAdded(frame), desk).marginsRemoved(frame));
        show();
    } else {
        setGeometry(rect);
        // A window placed in the middle of the desktop stays there.
        if (Settings->Left == -1 && !desk.isEmpty()) {
            storedFramePos_.setX(desk.left() + std::max(0, (desk.width() - rect.width()) / 2));
        }
        if (Settings->Top == -1 && !desk.isEmpty()) {
            storedFramePos_.setY(desk.top() + std::max(0, (desk.height() - rect.height()) / 2));
        }
        move(storedFramePos_);
    }
    ui->centralwidget->installEventFilter(this);
    FitListToClientArea();
}

void TMainForm::HideEditor() {
    if (!editorShown_) {
        return;
    }
    const bool visible = isVisible();
    const Qt::WindowStates state = windowState();
    const QRect normal =
        (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) && normalGeometry().isValid()
            ? normalGeometry()
            : geometry();
    editorShown_ = false;
    ui->ParamEditor1->setChecked(false);
    ui->ToolBar1->hide();
    ui->ListView1->hide();
    ui->StatusBar1->hide();
    for (QMenu* menu : {ui->File1, ui->Edit1, ui->Comm1, ui->Tool1, ui->C1}) {
        menu->menuAction()->setVisible(false);
    }
    // The plain window: a fixed size (the one it had before the editor was
    // shown, else the design's) without a maximise box, where it stood.
    const QSize plain = plainSize_.isValid() ? plainSize_ : designSize();
    const QMargins frame = frameMargins(*this);
    setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFixedSize(plain);
    setGeometry(keptOnDesk(QRect(normal.topLeft(), plain).marginsAdded(frame), availableDesk(*this))
                    .marginsRemoved(frame));
    if (visible) {
        show();
    }
}

void TMainForm::FitListToClientArea() {
    // The list fills the client area right of the button column.
    const QSize area = ui->centralwidget->size();
    ui->ListView1->setGeometry(kListLeft, kMargin, std::max(0, area.width() - kListLeft - kMargin),
                               std::max(0, area.height() - 2 * kMargin));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (editorShown_ && watched == ui->centralwidget && event->type() == QEvent::Resize) {
        FitListToClientArea();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace qel
