#pragma once
// Pictures for the documentation (the --screenshots option): once the event
// loop runs, the program writes pictures of its main window, its visible
// menus and its dialogs into a folder as PNG files and then closes the main
// window. The caller keeps Config.ini from being written in such a run.

class QString;
class QWidget;

namespace qel {

// Schedules the pictures into `folder` (created when missing). With the
// editor shown, the pictures are of the editor: the window ("Editor.png")
// and its File, Comm and Setup menus.
void armScreenshotHook(const QString& folder, bool editor, QWidget& mainWindow, QWidget& configDlg,
                       QWidget& versionDlg);

} // namespace qel
