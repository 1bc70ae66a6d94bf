/*
 * Writes PNG pictures of the main window, some of its menus and two dialogs, then closes the main
 * window. armScreenshotHook posts one delayed callback that creates the folder and does all the
 * grabbing in order. grabMenu opens a menu, found by object name, under its menu-bar entry, with
 * an optional submenu beside it; grabDialog shows, grabs and hides a dialog. Every grab comes
 * after settle, so what was just shown has been processed first. A picture that cannot be written
 * is reported on standard error, and the rest still follow.
 */
#include "gui/app/ScreenshotHook.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace qel {

namespace {

// Runs the pending events five times, since handling events can post further ones.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

// Callers ignore the result, so one failed picture never stops the ones after it.
bool save(const QPixmap& picture, const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    if (!picture.save(path, "PNG")) {
        std::fprintf(stderr, "QEL: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

void grabDialog(QWidget& dialog, const QDir& dir, const QString& name) {
    dialog.show();
    settle();
    save(dialog.grab(), dir, name);
    dialog.hide();
}

// Opens `menu` below its menu-bar entry (and `sub` beside it) and grabs both.
void grabMenu(QMainWindow& window, QMenu* menu, QMenu* sub, const QDir& dir, const QString& name) {
    if (menu == nullptr) {
        return;
    }
    QMenuBar* bar = window.menuBar();
    const QRect entry = bar->actionGeometry(menu->menuAction());
    // The popup is placed at the bottom-left corner of the menu's entry in the bar, mapped to
    // screen coordinates.
    menu->popup(bar->mapToGlobal(entry.bottomLeft()));
    settle();
    save(menu->grab(), dir, name + QStringLiteral(".png"));
    if (sub != nullptr) {
        // The entry that leads to the submenu is highlighted, and the submenu opens at that
        // entry's top-right corner, so the picture shows where it comes from.
        menu->setActiveAction(sub->menuAction());
        sub->popup(menu->mapToGlobal(menu->actionGeometry(sub->menuAction()).topRight()));
        settle();
        save(sub->grab(), dir, name + QStringLiteral("-sub.png"));
        sub->hide();
    }
    // The submenu closes before its parent, and the settle afterwards leaves no popup on screen
    // when the next menu opens.
    menu->hide();
    settle();
}

} // namespace

void armScreenshotHook(const QString& folder, bool editor, QWidget& mainWindow, QWidget& configDlg,
                       QWidget& versionDlg) {
    // Runs 500 ms after the event loop starts. The main window is the context, so the callback is
    // dropped if that window is destroyed first; the three widgets are captured by reference.
    QTimer::singleShot(500, &mainWindow, [&mainWindow, &configDlg, &versionDlg, folder, editor] {
        const QDir dir(folder);
        QDir().mkpath(folder);
        settle();
        if (editor) {
            save(mainWindow.grab(), dir, QStringLiteral("Editor.png"));
            // The menus need a menu bar, so they are grabbed only when the window is a
            // QMainWindow.
            if (auto* window = qobject_cast<QMainWindow*>(&mainWindow)) {
                grabMenu(*window, window->findChild<QMenu*>(QStringLiteral("File1")), nullptr, dir,
                         QStringLiteral("EditorFileMenu"));
                grabMenu(*window, window->findChild<QMenu*>(QStringLiteral("Comm1")), nullptr, dir,
                         QStringLiteral("EditorCommMenu"));
                grabMenu(*window, window->findChild<QMenu*>(QStringLiteral("Setup1")),
                         window->findChild<QMenu*>(QStringLiteral("C1")), dir,
                         QStringLiteral("EditorSetupMenu"));
            }
            // The editor run ends here, before the dialogs.
            mainWindow.close();
            return;
        }
        save(mainWindow.grab(), dir, QStringLiteral("MainForm.png"));
        if (auto* window = qobject_cast<QMainWindow*>(&mainWindow)) {
            grabMenu(*window, window->findChild<QMenu*>(QStringLiteral("Setup1")),
                     window->findChild<QMenu*>(QStringLiteral("Lang1")), dir,
                     QStringLiteral("SetupMenu"));
            grabMenu(*window, window->findChild<QMenu*>(QStringLiteral("View1")), nullptr, dir,
                     QStringLiteral("ViewMenu"));
            grabMenu(*window, window->findChild<QMenu*>(QStringLiteral("Help1")), nullptr, dir,
                     QStringLiteral("HelpMenu"));
        }
        grabDialog(configDlg, dir, QStringLiteral("ConfigDlg.png"));
        grabDialog(versionDlg, dir, QStringLiteral("VersionDlg.png"));
        mainWindow.close();
    });
}

} // namespace qel
