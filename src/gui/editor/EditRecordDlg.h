#pragma once
// The edit dialog of one data record: ID, explanation, size and range, and
// two linked fields, the data as hexadecimal bytes and its value. Typing in
// one updates the other (TRecordEditState holds the rules); a refusal shows
// under the fields and keeps OK off; data outside the range shows in the
// list's light red and OK asks before taking it.

#include "core/editor/RecordEdit.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TEditRecordDlg;
}

namespace qel {

class Dialogs;

class TEditRecordDlg : public QDialog {
    Q_OBJECT

public:
    TEditRecordDlg(RecordEditRequest request, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TEditRecordDlg() override;

    [[nodiscard]] const TRecordEditState& State() const { return state_; }

    void accept() override;

private:
    void HexEditChange();
    void ValueEditChange();
    void ShowState();

    std::unique_ptr<Ui::TEditRecordDlg> ui_;
    TRecordEditState state_;
    Dialogs& dialogs_;
};

} // namespace qel
