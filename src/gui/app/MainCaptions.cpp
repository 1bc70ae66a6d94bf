// The main window's captions in English: the caption table and its use.

#include "gui/app/MainForm.h"

#include "core/common/CaptionTable.h"
#include "ui_MainForm.h"

#include <QMenu>
#include <QPushButton>
#include <optional>

namespace qel {

namespace {

// Caption table of the main window. Ids: File menu 0-5, Comm menu 6-8, Tool
// menu 17 and 20, Setup menu 22-26, Help menu 28-29, tool-bar labels and
// search button 30-32, operation buttons 33-38, list columns 41-46, View
// menu 48-49.
const TextEntry kMainCaptions[] = {
    {0, "ファイル(&F)", "File(&F)"},
    {1, "新規作成(&N)", "New(&N)"},
    {2, "開く(&O)...", "Open(&O)"},
    {3, "上書き保存(&O)", "Save(&S)"},
    {4, "名前を付けて保存(&A)...", "SaveAs(&A)"},
    {5, "終了(&X)", "Exit(&X)"},
    {6, "通信(&C)", "Comm(&C)"},
    {7, "パラメータ受信(&R)", "Parameter Receive(&R)"},
    {8, "パラメータ送信(&T)", "Parameter Send(&T)"},
    {17, "ツール(&T)", "Tool(&T)"},
    {20, "ファームウェアダウンロード(&D)...", "Firmware Download(&D)"},
    {22, "設定(&S)", "Setup(&S)"},
    {23, "オプション(&O)...", "Option(&O)"},
    {24, "Language(&L)", "Language(&L)"},
    {25, "Japanese(&J)", "Japanese(&J)"},
    {26, "English(&E)", "English(&E)"},
    {28, "ヘルプ(&H)", "Help(&H)"},
    {29, "バージョン情報(&A)", "Version(&A)"},
    {30, "機種：", "Machine Type："},
    {31, "ID検索：", "ID Search："},
    {32, "検索", "Search"},
    {33, "ファームインストール", "Firmware Install"},
    {34, "サブコントローラーインストール", "Sub Controller Install"},
    {35, "年月日・時刻インストール", "Date && Time Install"},
    {36, "パラメータ受信", "Parameter Receive"},
    {37, "パラメータ送信", "Parameter Send"},
    {38, "終了", "Exit"},
    {41, "データID", "Data Id"},
    {42, "説明", "Explanation"},
    {43, "サイズ", "Size"},
    {44, "データ", "Data"},
    {45, "最小値", "Min Value"},
    {46, "最大値", "Max Value"},
    {48, "表示(&V)", "View(&V)"},
    {49, "パラメータエディタ(&E)", "Parameter editor(&E)"},
    {kTableEnd, "", ""},
};

} // namespace

// Puts the English captions on menus, actions, labels and buttons, and English titles on the file
// dialogs. FormCreate calls it only when the run's language is English. Any id with no table entry
// keeps the text from the designer.
void TMainForm::ApplyEnglishCaptions() {
    // Looks the id up in the caption table and converts its English column from UTF-8. A null
    // entry gives nullopt, and every caller then leaves the current caption alone.
    const auto english = [](std::uint8_t id) -> std::optional<QString> {
        const TextEntry* e = FindTextEntry(kMainCaptions, id);
        if (e == nullptr) {
            return std::nullopt;
        }
        return QString::fromUtf8(e->en);
    };
    const auto setMenu = [&](QMenu* menu, std::uint8_t id) {
        if (auto t = english(id)) {
            menu->setTitle(*t);
        }
    };
    const auto setAction = [&](QAction* action, std::uint8_t id) {
        if (auto t = english(id)) {
            action->setText(*t);
        }
    };

    setMenu(ui->File1, 0);
    // The Edit menu has no entry in the table, so its title is set here directly.
    ui->Edit1->setTitle(QStringLiteral("Edit(&E)"));
    setAction(ui->New1, 1);
    setAction(ui->Open1, 2);
    setAction(ui->Save1, 3);
    setAction(ui->SaveAs1, 4);
    setAction(ui->Exit1, 5);
    setMenu(ui->Comm1, 6);
    setAction(ui->ParamRecv, 7);
    setAction(ui->ParamSend, 8);
    setMenu(ui->Tool1, 17);
    setAction(ui->Fwdl1, 20);
    setMenu(ui->Setup1, 22);
    setAction(ui->Option1, 23);
    setMenu(ui->Lang1, 24);
    setAction(ui->SetJap, 25);
    setAction(ui->SetEng, 26);
    setMenu(ui->View1, 48);
    setAction(ui->ParamEditor1, 49);
    setMenu(ui->Help1, 28);
    setAction(ui->Ver1, 29);
    // The two labels and the search button are neither menus nor actions, so each gets the lookup
    // written out.
    if (auto t = english(30)) {
        ui->Label1->setText(*t);
    }
    if (auto t = english(31)) {
        ui->Label2->setText(*t);
    }
    if (auto t = english(32)) {
        ui->IdSearchButton->setText(*t);
    }

    // The six operation buttons, paired with ids 33 to 38 in the table's order.
    const std::pair<QPushButton*, std::uint8_t> buttons[] = {
        {ui->FirmIstlButton, 33}, {ui->SubconIstlButton, 34}, {ui->DateTimeEntryButton, 35},
        {ui->PrmRecvButton, 36},  {ui->PrmSendButton, 37},    {ui->ExitButton, 38},
    };
    for (const auto& [button, id] : buttons) {
        // The button's font is copied and only its family changed, so the 17-pixel size the
        // constructor set before FormCreate stays. The new family resolves through the
        // substitutions installed at start.
        QFont f = button->font();
        f.setFamily(QStringLiteral("Tahoma"));
        button->setFont(f);
        if (auto t = english(id)) {
            // For id 35 the caption "Date && Time Install" shows a single ampersand, because Qt
            // reads a doubled one as a literal ampersand rather than a shortcut mark.
            button->setText(*t);
        }
    }
    // The list's column captions come from its model, in the same language.

    OpenDialog1Title = "Select of installation file";
    // With the line above, these replace the header's Japanese defaults. RunOperation copies all
    // four titles into each operation's context, so every later operation shows them. The first
    // and third titles share one text.
    OpenDialog2Title = "Select of send parameter file";
    OpenDialog3Title = "Select of installation file";
    SaveDialog1Title = "Save of receive parameter file";
}

} // namespace qel
