#pragma once
// Test hook for documentation pictures: when the environment variable
// QEL_SCREENSHOT_DIR names a folder, the program, once its event loop runs,
// writes pictures of its main window, visible menus and dialogs there as
// PNG files and then closes the main window. Not a setting: the program's
// configuration is Config.ini alone.

class QWidget;

namespace qel {

// Arms the hook when the variable is set; returns whether it was armed.
bool armScreenshotHook(QWidget& mainWindow, QWidget& configDlg, QWidget& versionDlg);

} // namespace qel
