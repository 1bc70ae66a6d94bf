// The editor's changes to its image: editing a record, adding one, erasing
// the ticked ones, undo and redo, and the question before changes could be
// lost.

#include "core/editor/ParamEditor.h"

#include "core/common/Dialogs.h"
#include "core/common/Language.h"

#include <algorithm>

namespace qel {

// Opens the edit dialog for the record behind a displayed row. A change is recorded only when the
// dialog returns data of the record's own size that differs from it. A cancel, a wrong size or
// unchanged bytes leave the image and the history untouched.
void TParamEditor::EditRow(std::optional<std::size_t> row) {
    if (!file_.HasImage()) {
        return;
    }
    if (!row || *row >= list_.Size()) {
        dialogs_.message(pickText(Language(), "編集するデータレコードを選択して下さい。",
                                  "Select the data record to edit."),
                         pickText(Language(), "データレコード編集", "Edit data record"),
                         Buttons::Ok, Icon::Exclamation);
        return;
    }
    TParams& records = image_.Records;
    // Rows are in displayed order, so the row is mapped back to its position in the image. A row
    // the comparison added for a record that only the reference has maps to no position.
    const std::optional<std::size_t> position = list_.RecordOf(*row);
    if (!position) {
        dialogs_.message(pickText(Language(),
                                  "この行は比較先にだけあるデータレコードです。編集できません。",
                                  "This row is a record only the compared image has; it cannot "
                                  "be edited."),
                         pickText(Language(), "データレコード編集", "Edit data record"),
                         Buttons::Ok, Icon::Exclamation);
        return;
    }
    // A position past the end of the image's records is dropped silently rather than indexed.
    if (*position >= records.size()) {
        return;
    }
    TParamRecord& record = records[*position];
    RecordEditRequest request;
    request.DataId = record.DataId;
    request.Data = record.Data;
    // When the ID has no definition, the request goes to the dialog without one.
    if (const TFormat* def = definitionOf(record.DataId)) {
        request.Definition = *def;
    }
    request.Language = Language();
    const auto answer = view_.EditRecord(request);
    if (!answer || answer->size() != record.Size() || *answer == record.Data) {
        return;
    }
    RecordsChange change;
    change.Text = pickText(Language(), "編集 ", "Edit ") + RowIdText(record.DataId);
    // Before is copied before the record is overwritten and After just after it, so undo and redo
    // replay whole record lists. Both show the same position, because editing does not move the
    // record.
    change.Before = records;
    record.Data = *answer;
    change.After = records;
    change.ShowBefore = static_cast<std::int32_t>(*position);
    change.ShowAfter = static_cast<std::int32_t>(*position);
    commitChange(std::move(change));
}

void TParamEditor::AddRecord() {
    if (!file_.HasImage()) {
        return;
    }
    TParams& records = image_.Records;
    std::vector<TFormat> choices;
    if (definitions_) {
        // There is one flag for each possible 16-bit ID (0x10000 entries), so any DataId indexes
        // it directly. It starts with the IDs already in the image.
        std::vector<bool> present(0x10000, false);
        for (const TParamRecord& r : records) {
            present[r.DataId] = true;
        }
        for (const TFormat& def : definitions_->Definitions) {
            // The first definition of an ID is the one the list reads it
            // with; IDs from FF00 up cannot be stored (they read as fill).
            if (!present[def.DataId] && definitionOf(def.DataId) == &def && def.Size >= 0 &&
                TQELParamData::CanStoreId(def.DataId) &&
                static_cast<std::size_t>(def.Size) <= TQELParamData::kMaxRecordSize) {
                choices.push_back(def);
                // Marking a chosen ID keeps any later definition of the same ID out of the
                // choices.
                present[def.DataId] = true;
            }
        }
    }
    const std::string caption = pickText(Language(), "データレコード追加", "Add data record");
    if (choices.empty()) {
        dialogs_.message(
            pickText(Language(),
                     "機種データファイルに定義され、イメージにないデータレコードはありません。",
                     "Every data record the machine type defines is in the image."),
            caption, Buttons::Ok, Icon::Information);
        return;
    }
    std::vector<std::size_t> picked = view_.PickDefinitions(choices);
    // The view's answer is cleaned up. Positions outside the choices are dropped, and the rest are
    // sorted and deduplicated, so each definition is added once and in list order.
    picked.erase(std::remove_if(picked.begin(), picked.end(),
                                [&choices](std::size_t i) { return i >= choices.size(); }),
                 picked.end());
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    if (picked.empty()) {
        return;
    }
    // The image has a fixed size: records that cannot fit are refused now,
    // not at the next Save or Send.
    std::size_t needed = image_.EncodedSize();
    // Example: an image that encodes to 900 bytes with an ImageSize of 1000 refuses picks whose
    // encoded sizes add up to more than 100.
    for (const std::size_t i : picked) {
        needed += EncodedRecordSize(static_cast<std::size_t>(choices[i].Size));
    }
    // A negative ImageSize counts as no room, so any addition is refused.
    const auto room = static_cast<std::size_t>(std::max(image_.ImageSize, 0));
    if (needed > room) {
        dialogs_.message(
            std::string(pickText(Language(), "データレコードがイメージに収まりません。\n",
                                 picked.size() == 1 ? "The data record does not fit the image.\n"
                                                    : "The data records do not fit the image.\n")) +
                pickText(Language(), "必要なサイズ： ", "Size needed: ") + std::to_string(needed) +
                " bytes\n" + pickText(Language(), "イメージサイズ： ", "Image size: ") +
                std::to_string(room) + " bytes",
            caption, Buttons::Ok, Icon::Exclamation);
        return;
    }
    // Before is taken ahead of any push_back. A cancelled single edit returns before the records
    // are touched, so nothing has to be undone.
    RecordsChange change;
    change.Before = records;
    if (picked.size() == 1) {
        // One record: edited before it is added.
        const TFormat& def = choices[picked.front()];
        RecordEditRequest request;
        request.DataId = def.DataId;
        request.Data.assign(static_cast<std::size_t>(def.Size), 0);
        request.Definition = def;
        request.Added = true;
        request.Language = Language();
        const auto answer = view_.EditRecord(request);
        // A cancel, or data of another size than the zero-filled request, adds nothing.
        if (!answer || answer->size() != request.Data.size()) {
            return; // cancelling the edit cancels the addition
        }
        // The undo entry names the ID in the form the edit state gives it.
        change.Text = pickText(Language(), "追加 ", "Add ") + TRecordEditState(request).IdText();
        records.push_back({def.DataId, *answer});
    } else {
        // Several: added zero-filled, to be edited in the list.
        change.Text = pickText(Language(), "追加 ", "Add ") + std::to_string(picked.size()) +
                      pickText(Language(), " 件", " records");
        for (const std::size_t i : picked) {
            records.push_back(
                {choices[i].DataId,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(choices[i].Size), 0)});
        }
    }
    change.After = records;
    // ShowAfter is the position of the first appended record. For example, with 10 records and 3
    // picked, the size becomes 13 and position 10 is shown. ShowBefore stays -1, so undo shows no
    // record.
    change.ShowAfter = static_cast<std::int32_t>(records.size() - picked.size());
    commitChange(std::move(change));
}

// The ticked rows' own records go, found by their place in the image: of two
// records that share an ID, the one ticked goes.
void TParamEditor::EraseTicked() {
    // The empty check uses the list, not the image.
    if (list_.Empty()) {
        dialogs_.message("データレコードがありません", "データレコード確認", Buttons::Ok,
                         Icon::Exclamation);
        return;
    }
    if (dialogs_.message(
            "リスト上のチェックされているデータレコードを削除します。\nよろしいですか？",
            "データレコード削除確認", Buttons::OkCancel, Icon::Question) != Answer::Ok) {
        return;
    }
    TParams& records = image_.Records;
    // The flags are indexed by image position, and positions the list reports beyond the image are
    // ignored. If every ticked position is out of range, the user is told and nothing changes.
    std::vector<bool> erase(records.size(), false);
    bool any = false;
    for (const std::size_t position : list_.CheckedRecords()) {
        if (position < records.size()) {
            erase[position] = true;
            any = true;
        }
    }
    if (!any) {
        dialogs_.message("チェックされたデータレコードが見つかりませんでした", "データレコード確認",
                         Buttons::Ok, Icon::Exclamation);
        return;
    }
    RecordsChange change;
    change.Text = pickText(Language(), "削除", "Erase");
    change.Before = records;
    // Building a new vector keeps the remaining records in their original order. The moved-from
    // originals are discarded when it replaces the records.
    TParams kept;
    kept.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!erase[i]) {
            kept.push_back(std::move(records[i]));
        }
    }
    records = std::move(kept);
    change.After = records;
    commitChange(std::move(change));
    dialogs_.message("データレコードの削除が完了しました", "データレコード削除確認", Buttons::Ok,
                     Icon::Exclamation);
}

// The count moves first, so showTitle sees the image as modified. The list is refilled before
// showRecord, so the position maps to a current row. The view receives the change last, when it is
// already in effect.
void TParamEditor::commitChange(RecordsChange change) {
    changes_.Made();
    auto shared = std::make_shared<const RecordsChange>(std::move(change));
    RefillList();
    showRecord(shared->ShowAfter);
    showTitle();
    view_.ChangeMade(std::move(shared));
}

// Undo and redo put back a whole record list and adjust the count through Undone and Redone. They
// do not hand the change to the view again, because its history already holds it.
void TParamEditor::UndoChange(const RecordsChange& change) {
    image_.Records = change.Before;
    changes_.Undone();
    RefillList();
    showRecord(change.ShowBefore);
    showTitle();
}

void TParamEditor::RedoChange(const RecordsChange& change) {
    image_.Records = change.After;
    changes_.Redone();
    RefillList();
    showRecord(change.ShowAfter);
    showTitle();
}

// endComparison runs before RefillList, so the new image is never marked against the old
// reference.
void TParamEditor::showReplacedImage() {
    endComparison();
    RefillList();
    enableImageCommands(true);
    restartHistory();
    updateEditCommands();
}

// Restarting the count before showTitle drops the " *" marker from the title.
void TParamEditor::restartHistory() {
    changes_.Restart();
    view_.ChangesCleared();
    showTitle();
}

// The title carries " *" while the image has unsaved changes.
void TParamEditor::showTitle() {
    // An empty title is passed on without the marker, so the window keeps its own caption.
    const std::string& title = file_.Title();
    view_.SetTitle(title.empty() || !Modified() ? title : title + " *");
}

// With unsaved changes, only the Save, Discard or Cancel question is asked and `confirm` is
// skipped. Without them, a missing `confirm` means go on.
bool TParamEditor::ConfirmReplace(const std::function<bool()>& confirm) {
    if (Modified()) {
        return ConfirmDiscardChanges();
    }
    return !confirm || confirm();
}

bool TParamEditor::ConfirmDiscardChanges() {
    if (!Modified()) {
        return true;
    }
    switch (dialogs_.message(
        pickText(Language(),
                 "パラメータに保存または送信していない変更があります。\n変更を保存しますか？",
                 "The parameters have changes that are not saved or sent.\nSave the changes?"),
        pickText(Language(), "変更の確認", "Unsaved changes"), Buttons::SaveDiscardCancel,
        Icon::Question)) {
    // Save may fail or be cancelled. Going on only when nothing is left modified keeps those
    // changes from being lost.
    case Answer::Save:
        Save();
        return !Modified();
    case Answer::Discard:
        return true;
    // Cancel, or any other answer, stops the command.
    default:
        return false;
    }
}

} // namespace qel
