#pragma once
// The program's message boxes and file dialogs, drawn with Qt.

#include "core/common/Dialogs.h"

#include <QString>
#include <QStringList>
#include <string>

class QMessageBox;
class QWidget;

namespace qel {

// "Desc|*.ext|Other|*.a;*.b" -> {"Desc (*.ext)", "Other (*.a *.b)"}. A trailing
// description without patterns is kept with the pattern "*".
QStringList qtNameFilters(const std::string& windowsFilter);

// The width a window needs to show `caption` whole in its title bar.
int CaptionWidth(const QString& caption);
// Widens a message box to CaptionWidth of its caption.
void FitCaption(QMessageBox& box);

class QtDialogs : public Dialogs {
public:
    // Boxes and dialogs open over `parent` (may be null: centred on the screen).
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}

    void setParent(QWidget* parent) { parent_ = parent; }

    Answer message(const std::string& text, const std::string& caption, Buttons buttons,
                   Icon icon) override;
    // The details behind the box's "Show Details..." button.
    Answer messageWithDetails(const std::string& text, const std::string& details,
                              const std::string& caption, Buttons buttons, Icon icon) override;
    std::optional<std::filesystem::path> openFile(const FileDialogRequest& request) override;
    std::optional<std::filesystem::path> saveFile(const FileDialogRequest& request) override;
    std::optional<FileChoice> saveFileWithType(const FileDialogRequest& request) override;

private:
    Answer show(const std::string& text, const std::string& details, const std::string& caption,
                Buttons buttons, Icon icon);
    std::optional<FileChoice> runFileDialog(const FileDialogRequest& request, bool save);
    QWidget* parent_;
};

} // namespace qel
