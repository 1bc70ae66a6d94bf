/*
 * Shows the core's Dialogs requests as Qt message boxes and file dialogs opened over parent_.
 * message and messageWithDetails both go through show. It sets the standard, default and escape
 * buttons for a Buttons value, widens the box to fit its caption, and maps the button pressed back
 * to an Answer. openFile, saveFile and saveFileWithType all go through runFileDialog. It turns the
 * '|'-separated filter string into Qt name filters and returns the chosen path with the index of
 * the chosen filter.
 */
#include "gui/app/QtDialogs.h"

#include "gui/text/QtText.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <algorithm>

namespace qel {

// Walks the parts two at a time, description then patterns. For "Text|*.txt;*.log|Install
// file(*.jfl)|*.jfl" this gives "Text (*.txt *.log)" and then "Install file(*.jfl)".
QStringList qtNameFilters(const std::string& windowsFilter) {
    const QStringList parts = text::fromUtf8(windowsFilter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        // A pair empty on both sides, such as the one left by a trailing '|', adds no filter.
        if (desc.isEmpty() && patterns.isEmpty()) {
            continue;
        }
        if (patterns.isEmpty()) {
            patterns = QStringLiteral("*");
        }
        // "Install file(*.jfl)|*.jfl": the description already shows the
        // patterns and is shown as it is written (Qt reads the patterns from
        // the last parentheses, with or without a space before them).
        const QString shown = QStringLiteral("(%1)").arg(patterns);
        // Qt separates the patterns within one filter by spaces.
        const QString spaced = QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (desc.endsWith(shown)) {
            filters << desc.chopped(shown.size()) + QStringLiteral("(%1)").arg(spaced);
            continue;
        }
        // Without a description the patterns serve as one: "|*.a" gives "*.a (*.a)".
        filters << QStringLiteral("%1 (%2)").arg(desc.isEmpty() ? spaced : desc, spaced);
    }
    return filters;
}

namespace {

// Icon::None and any value outside the listed cases give a box without an icon.
QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// Example: a caption that measures 200 pixels in the bold application font gives 330.
int CaptionWidth(const QString& caption) {
    // Title bars often draw in bold; the window manager adds the window's
    // icon on the left and its buttons on the right.
    constexpr int kTitleBarExtras = 130;
    QFont title = QApplication::font();
    title.setBold(true);
    return QFontMetrics(title).horizontalAdvance(caption) + kTitleBarExtras;
}

void FitCaption(QMessageBox& box) {
    // A message box is only as wide as its text and buttons; a short
    // question under a long caption would cut the caption. A spacer row as
    // wide as the caption needs widens the box's layout.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    // A box whose layout is not a grid keeps its width.
    if (grid == nullptr) {
        return;
    }
    const QMargins margins = grid->contentsMargins();
    // The layout puts its own margins around the spacer, so they are taken off the caption's
    // width; a negative result is clamped to 0 below.
    const int width = CaptionWidth(box.windowTitle()) - margins.left() - margins.right();
    // The spacer fills a new last row across every column, and its Minimum policy keeps that row
    // at least this wide.
    grid->addItem(new QSpacerItem(std::max(0, width), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

Answer QtDialogs::message(const std::string& text, const std::string& caption, Buttons buttons,
                          Icon icon) {
    return show(text, {}, caption, buttons, icon);
}

Answer QtDialogs::messageWithDetails(const std::string& text, const std::string& details,
                                     const std::string& caption, Buttons buttons, Icon icon) {
    return show(text, details, caption, buttons, icon);
}

Answer QtDialogs::show(const std::string& text, const std::string& details,
                       const std::string& caption, Buttons buttons, Icon icon) {
    QMessageBox box(qtIcon(icon), text::fromUtf8(caption), text::fromUtf8(text),
                    QMessageBox::NoButton, parent_);
    // Plain text, so any markup characters in the message are shown as typed.
    box.setTextFormat(Qt::PlainText);
    if (!details.empty()) {
        box.setDetailedText(text::fromUtf8(details));
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        // With only Ok, Esc answers Ok as well.
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    case Buttons::SaveDiscardCancel:
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    FitCaption(box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // A null clicked button, or one that is not a standard button, falls to the default case and
    // then to the escape answers below.
    switch (clicked == nullptr ? QMessageBox::NoButton : box.standardButton(clicked)) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Save:
        return Answer::Save;
    case QMessageBox::Discard:
        return Answer::Discard;
    default:
        break;
    }
    // Closed without a button: the box's escape answer.
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::OkCancel:
        return Answer::Cancel;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::SaveDiscardCancel:
        return Answer::Cancel;
    }
    // Reached only for a Buttons value outside the four cases.
    return Answer::Cancel;
}

std::optional<FileChoice> QtDialogs::runFileDialog(const FileDialogRequest& request, bool save) {
    QFileDialog dlg(parent_, text::fromUtf8(request.title));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts names that do not exist yet; opening accepts only existing files.
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Unless the request says otherwise, callers that overwrite ask their own
    // question.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    const QStringList filters = qtNameFilters(request.filter);
    // An empty filter string leaves the dialog's own filters in place.
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
    }
    if (!request.initialDir.empty()) {
        dlg.setDirectory(text::fromPath(request.initialDir));
    }
    if (!request.defaultExt.empty()) {
        dlg.setDefaultSuffix(text::fromUtf8(request.defaultExt));
        // A typed name without an extension gets that of the chosen file type
        // ("*.csv" gives .csv), the default one for "*.*".
        QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg,
                         [&dlg, fallback = text::fromUtf8(request.defaultExt)](const QString& f) {
                             // "CSV (*.csv)" gives "csv"; "All (*.*)" gives "*", which falls back
                             // to the default extension.
                             const qsizetype dot = f.indexOf(QStringLiteral("*."));
                             const QString ext =
                                 dot < 0 ? QString() : f.mid(dot + 2).section(QLatin1Char(')'), 0, 0)
                                                           .section(QLatin1Char(';'), 0, 0)
                                                           .trimmed();
                             dlg.setDefaultSuffix(ext.isEmpty() || ext == QLatin1String("*")
                                                      ? fallback
                                                      : ext);
                         });
    }
    if (!request.fileName.empty()) {
        dlg.selectFile(text::fromPath(request.fileName));
    }
    // Cancelling or closing the dialog returns no choice.
    if (dlg.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = dlg.selectedFiles();
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    // indexOf gives -1 when the selected filter is not among `filters`, for example when none were
    // set, and that is clamped to 0.
    return FileChoice{text::toPath(chosen.front()),
                      std::max<int>(0, static_cast<int>(filters.indexOf(dlg.selectedNameFilter())))};
}

// openFile and saveFile drop the filter index; only saveFileWithType returns it.
std::optional<std::filesystem::path> QtDialogs::openFile(const FileDialogRequest& request) {
    auto choice = runFileDialog(request, false);
    return choice ? std::optional<std::filesystem::path>(std::move(choice->path)) : std::nullopt;
}

std::optional<std::filesystem::path> QtDialogs::saveFile(const FileDialogRequest& request) {
    auto choice = runFileDialog(request, true);
    return choice ? std::optional<std::filesystem::path>(std::move(choice->path)) : std::nullopt;
}

std::optional<FileChoice> QtDialogs::saveFileWithType(const FileDialogRequest& request) {
    return runFileDialog(request, true);
}

} // namespace qel
