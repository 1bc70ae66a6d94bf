// The backups a parameter send keeps (see ops/ParamBackup.h), opened in the
// editor: the newest of the printer the transfers go to.

#include "core/editor/ParamEditor.h"

#include "core/common/Dialogs.h"
#include "core/common/Language.h"
#include "core/ops/ParamBackup.h"
#include "core/text/Cp932.h"

namespace qel {

void TParamEditor::OpenNewestBackup() {
    const std::string host = host_.PrinterHost();
    const std::optional<std::filesystem::path> newest = NewestBackup(backupFolder_, host);
    if (!newest) {
        const std::string folder = text::displayPath(BackupHostFolder(backupFolder_, host));
        dialogs_.message(pickText(Language(), "このプリンタのバックアップはまだありません。\n" + folder,
                                  "There is no backup of this printer yet.\n" + folder),
                         pickText(Language(), "バックアップ", "Backups"), Buttons::Ok,
                         Icon::Information);
        return;
    }
    // As Open, with the file chosen.
    if (!ConfirmDiscardChanges()) {
        return;
    }
    if (file_.HasImage() &&
        dialogs_.message("現在リスト上に機械パラメータがある場合、消去されます。\n"
                         "ファイルを開いてもよろしいですか？",
                         "開く", Buttons::OkCancel, Icon::Question) != Answer::Ok) {
        return;
    }
    OpenFile(*newest);
}

} // namespace qel
