/*
 * Implements the record edit dialog on top of a TRecordEditState, which owns the rules of the
 * edit. The constructor fills the labels and both fields from the state. After that, each
 * keystroke in either field goes through HexEditChange or ValueEditChange into the state and
 * rewrites the other field from it. ShowState then refreshes the error text, the OK button and the
 * field colours. accept() closes the dialog only for valid data, and for out-of-range data only
 * after a Yes to the question asked through Dialogs.
 */
#include "gui/editor/EditRecordDlg.h"

#include "core/common/Dialogs.h"
#include "core/common/Language.h"
#include "gui/editor/ParamListModel.h"
#include "core/text/Cp932.h"
#include "gui/text/QtText.h"

#include "ui_EditRecordDlg.h"

#include <QPushButton>

namespace qel {

TEditRecordDlg::TEditRecordDlg(RecordEditRequest request, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TEditRecordDlg>()), state_(std::move(request)),
      dialogs_(dialogs) {
    ui_->setupUi(this);
    const std::string& lang = state_.Request().Language;
    // Only English replaces the captions; for any other language they stay as the designed form
    // sets them.
    if (isEnglish(lang)) {
        setWindowTitle(QStringLiteral("Edit data record"));
        ui_->IdCaption->setText(QStringLiteral("Data ID"));
        ui_->ExplanationCaption->setText(QStringLiteral("Explanation"));
        ui_->SizeCaption->setText(QStringLiteral("Size"));
        ui_->RangeCaption->setText(QStringLiteral("Range"));
        ui_->HexCaption->setText(QStringLiteral("Data (hex)"));
        ui_->ValueCaption->setText(QStringLiteral("Value"));
    }
    // An added record gets its own title, which overrides the English title set above.
    if (state_.Request().Added) {
        setWindowTitle(text::fromUtf8(pickText(lang, "データレコード追加", "Add data record")));
    }
    ui_->IdLabel->setText(text::fromUtf8(state_.IdText()));
    // The explanation and the value are cp932 data texts; the other fields are built as UTF-8.
    ui_->ExplanationLabel->setText(text::fromCp932(state_.Description()));
    ui_->SizeLabel->setText(text::fromUtf8(state_.SizeText()));
    ui_->RangeLabel->setText(text::fromUtf8(state_.RangeText()));
    ui_->HexEdit->setText(text::fromUtf8(state_.HexText()));
    ui_->ValueEdit->setText(text::fromCp932(state_.ValueText()));
    ui_->ValueEdit->setEnabled(state_.ValueEditable());
    QPalette error = ui_->ErrorLabel->palette();
    error.setColor(QPalette::WindowText, Qt::red);
    ui_->ErrorLabel->setPalette(error);

    // textEdited fires only on typing, not on setText. Writing the other field from a handler
    // therefore never calls that field's own handler, so the two fields do not loop.
    connect(ui_->HexEdit, &QLineEdit::textEdited, this, &TEditRecordDlg::HexEditChange);
    connect(ui_->ValueEdit, &QLineEdit::textEdited, this, &TEditRecordDlg::ValueEditChange);
    connect(ui_->ButtonBox, &QDialogButtonBox::accepted, this, &TEditRecordDlg::accept);
    connect(ui_->ButtonBox, &QDialogButtonBox::rejected, this, &TEditRecordDlg::reject);
    ShowState();
    // Focus goes to the value when it can be edited, otherwise to the hex field.
    if (ui_->ValueEdit->isEnabled()) {
        ui_->ValueEdit->setFocus();
    } else {
        ui_->HexEdit->setFocus();
    }
}

TEditRecordDlg::~TEditRecordDlg() = default;

// The field typed into keeps the text as typed; the other one shows what
// the state says: the same data, or nothing while the typed text is refused.
void TEditRecordDlg::HexEditChange() {
    state_.HexEdited(text::toUtf8(ui_->HexEdit->text()));
    ui_->ValueEdit->setText(text::fromCp932(state_.ValueText()));
    ShowState();
}

void TEditRecordDlg::ValueEditChange() {
    // The value is a data text: cp932, and refused when it cannot be.
    std::string cp932;
    // Text with no cp932 form never reaches the state as a value; ValueNotCp932 marks the edit as
    // refused instead.
    if (text::utf8ToCp932(text::toUtf8(ui_->ValueEdit->text()), cp932)) {
        state_.ValueEdited(cp932);
    } else {
        state_.ValueNotCp932();
    }
    ui_->HexEdit->setText(text::fromUtf8(state_.HexText()));
    ShowState();
}

void TEditRecordDlg::ShowState() {
    ui_->ErrorLabel->setText(text::fromUtf8(state_.Error()));
    // OK is enabled only while the state is valid; accept() checks the state again on its own.
    ui_->ButtonBox->button(QDialogButtonBox::Ok)->setEnabled(state_.Valid());
    // Out of range: the fields in the list's light red.
    for (QLineEdit* edit : {ui_->HexEdit, ui_->ValueEdit}) {
        QPalette p = edit->palette();
        // Red is shown only for valid data that is out of range. Refused or in-range data gets the
        // dialog's own base colour back, which also clears an earlier red.
        p.setColor(QPalette::Base, state_.Valid() && state_.OutOfRange()
                                       ? ParamListModel::kOutOfRange
                                       : palette().color(QPalette::Base));
        edit->setPalette(p);
    }
}

void TEditRecordDlg::accept() {
    if (!state_.Valid()) {
        return;
    }
    // Out-of-range data closes the dialog only on Yes; any other answer keeps it open for more
    // editing.
    if (state_.OutOfRange() &&
        dialogs_.message(state_.OutOfRangeQuestion(), state_.OutOfRangeCaption(), Buttons::YesNo,
                         Icon::Exclamation) != Answer::Yes) {
        return;
    }
    QDialog::accept();
}

} // namespace qel
