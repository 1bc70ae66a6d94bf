#include "gui/settings/ConfigDlg.h"

#include "gui/widgets/Placement.h"
#include "core/common/CaptionTable.h"
#include "core/common/Dialogs.h"
#include "core/common/Language.h"
#include "core/settings/Comm.h"
#include "gui/text/QtText.h"
#include "ui_ConfigDlg.h"

#include <QFile>
#include <QShowEvent>
#include <algorithm>
#include <array>

namespace qel {

namespace {

// Caption table of the options dialog; only the English column is applied.
const TextEntry kConfigCaptions[] = {
    {194, "オプション", "Option"},
    {195, "通信設定", "Communication setup"},
    {196, "機種ファイル", "Machine type file"},
    {197, "IPアドレス", "IP Address"},
    {198, "ポート番号", "Port"},
    {199, "モード", "Mode"},
    {200, "・ポート", "・Port"},
    {201, "・転送速度", "・Baud Rate"},
    {202, "・パリティ", "・Parity"},
    {203, "・タイムアウト(ms)", "・Time Out"},
    {204, "・消去ブロック数", "・Block Number"},
    {205, "・デフォルト機種", "・Default Type"},
    {210, "キャンセル", "Cancel"},
    {kTableEnd, "", ""},
};

constexpr int kFontPixels = 12;
constexpr int kIpFieldLength = 3;
constexpr qsizetype kAddressLimit = 50;

// Selects the item whose text is `text`; none when the list lacks it.
void selectText(QComboBox* box, const QString& text) {
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

void ApplyOptions(const OptionsResult& result, TQELIniFile& settings) {
    settings.IpAddress = result.IpAddress;
    if (result.Port) {
        settings.Port = *result.Port;
    }
    if (result.BaudRate) {
        settings.BaudRate = *result.BaudRate;
    }
    if (result.Parity) {
        settings.Parity = *result.Parity;
    }
    if (result.Timeout) {
        settings.Timeout = *result.Timeout;
    }
    if (result.FileName) {
        settings.FileName = *result.FileName;
    }
    if (result.BlockNum) {
        settings.BlockNum = *result.BlockNum;
    }
}

TConfigDlg::TConfigDlg(const TQELIniFile& settings, const Comm& commPorts, Dialogs& dialogs,
                       QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TConfigDlg>()), dialogs_(dialogs),
      language_(settings.Language), portNames_(commPorts.PortNames),
      typeNames_(settings.TypeNames) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setPixelSize(kFontPixels);
    setFont(f);
    setFixedSize(250, 106);

    connect(ui->Button1, &QPushButton::clicked, this, &TConfigDlg::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TConfigDlg::Button2Click);

    // A box may show a longer stored field in full (see SplitAddress); once
    // the user has shortened it, typing is limited to three characters again.
    for (QLineEdit* edit : {ui->IpEdit1, ui->IpEdit2, ui->IpEdit3, ui->IpEdit4}) {
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            if (text.size() <= kIpFieldLength && edit->maxLength() != kIpFieldLength) {
                edit->setMaxLength(kIpFieldLength);
            }
        });
    }

    FormCreate(settings, commPorts);
}

TConfigDlg::~TConfigDlg() = default;

void TConfigDlg::FormCreate(const TQELIniFile& settings, const Comm& commPorts) {
    // 1. The serial ports.
    for (const std::string& name : portNames_) {
        ui->ComboBox1->addItem(QFile::decodeName(QByteArray::fromStdString(name)));
    }
    ui->ComboBox1->setCurrentIndex(commPorts.SelectedIndex >= 0 &&
                                           commPorts.SelectedIndex < ui->ComboBox1->count()
                                       ? commPorts.SelectedIndex
                                       : -1);

    // 2. The settings; a value missing from a list leaves the list without a
    //    selection.
    selectText(ui->ComboBox2, QString::number(settings.BaudRate));
    ui->ComboBox3->setCurrentIndex(
        settings.Parity >= 0 && settings.Parity < ui->ComboBox3->count() ? settings.Parity : -1);
    selectText(ui->ComboBox4, QString::number(settings.Timeout));
    int typeIndex = -1;
    for (std::size_t i = 0; i < typeNames_.size(); ++i) {
        ui->ComboBox5->addItem(text::fromCp932(typeNames_[i]));
        if (typeIndex < 0 && typeNames_[i] == settings.FileName) {
            typeIndex = static_cast<int>(i);
        }
    }
    ui->ComboBox5->setCurrentIndex(typeIndex);
    selectText(ui->ComboBox6, text::fromCp932(settings.BlockNum));

    // 3. The settings were read once, at start; the dialog takes its values
    //    from them rather than reading Config.ini again.

    // 4.
    if (isEnglish(language_)) {
        ApplyEnglishCaptions();
    }

    // 5. and 6.
    SplitAddress(text::fromCp932(settings.IpAddress).left(kAddressLimit));
    IpText = text::toCp932(ui->IpEdit1->text() + QLatin1Char('.') + ui->IpEdit2->text() +
                           QLatin1Char('.') + ui->IpEdit3->text() + QLatin1Char('.') +
                           ui->IpEdit4->text());

    // 7.
    TakeOverPortAndMode();
}

void TConfigDlg::ApplyEnglishCaptions() {
    const auto apply = [](std::uint8_t id, const auto& set) {
        if (const TextEntry* e = FindTextEntry(kConfigCaptions, id)) {
            set(QString::fromUtf8(e->en));
        }
    };
    apply(194, [this](const QString& t) { setWindowTitle(t); });
    apply(195, [this](const QString& t) { ui->GroupBox1->setTitle(t); });
    apply(196, [this](const QString& t) { ui->GroupBox2->setTitle(t); });
    apply(197, [this](const QString& t) { ui->GroupBox3->setTitle(t); });
    apply(198, [this](const QString& t) { ui->GroupBox4->setTitle(t); });
    apply(199, [this](const QString& t) { ui->GroupBox5->setTitle(t); });
    apply(200, [this](const QString& t) { ui->Label1->setText(t); });
    apply(201, [this](const QString& t) { ui->Label2->setText(t); });
    apply(202, [this](const QString& t) { ui->Label3->setText(t); });
    apply(203, [this](const QString& t) { ui->Label4->setText(t); });
    apply(204, [this](const QString& t) { ui->Label6->setText(t); });
    apply(205, [this](const QString& t) { ui->Label5->setText(t); });
    apply(210, [this](const QString& t) { ui->Button2->setText(t); });
}

void TConfigDlg::SplitAddress(const QString& address) {
    // Field i is the text between the i-th dot and the next one (the fourth
    // field ends at a fourth dot); boxes without a field stay empty. A field
    // longer than a box allows (a hand-edited file) is shown whole rather
    // than cut, so OK refuses it instead of quietly sending to a different
    // address; the length limit holds again for typing once it is shortened.
    const QStringList fields = address.split(QLatin1Char('.'));
    const std::array<QLineEdit*, 4> boxes = {ui->IpEdit1, ui->IpEdit2, ui->IpEdit3, ui->IpEdit4};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QString field = static_cast<qsizetype>(i) < fields.size()
                                  ? fields[static_cast<qsizetype>(i)]
                                  : QString();
        boxes[i]->setMaxLength(std::max<int>(kIpFieldLength, static_cast<int>(field.size())));
        boxes[i]->setText(field);
    }
}

void TConfigDlg::TakeOverPortAndMode() {
    PortNumber = parseInt32(ui->PortEdit->text().toStdString()).value_or(0);
    ModeText = ModeComboText();
}

std::string TConfigDlg::ModeComboText() const {
    return text::toCp932(ui->ModeComboBox->currentText());
}

bool TConfigDlg::CheckAddress() {
    const std::string& lang = language_;
    const auto refuse = [&] {
        // A Language value that is neither known one gets the Japanese text.
        dialogs_.message(pickText(lang, "IPアドレスの設定を確認して下さい",
                                  "Please check a setup of an IP address."),
                         pickText(lang, "IPアドレス確認", "IP address check"), Buttons::Ok,
                         Icon::Exclamation);
        return false;
    };
    const std::array<QLineEdit*, 4> boxes = {ui->IpEdit1, ui->IpEdit2, ui->IpEdit3, ui->IpEdit4};
    for (const QLineEdit* box : boxes) {
        if (box->text().isEmpty()) {
            return refuse();
        }
    }
    for (const QLineEdit* box : boxes) {
        const QString text = box->text();
        const auto value = parseInt32(text.toStdString());
        if (!value) {
            const QString message =
                QString::fromUtf8(pickText(lang, "'%1' は有効な整数値ではありません。",
                                           "'%1' is not a valid integer value."))
                    .arg(text);
            dialogs_.message(text::toUtf8(message),
                             pickText(lang, "IPアドレス確認", "IP address check"), Buttons::Ok,
                             Icon::Error);
            return false;
        }
        if (*value < 0 || *value > 255) {
            return refuse();
        }
    }
    return true;
}

void TConfigDlg::Button1Click() {
    if (!CheckAddress()) {
        return;
    }
    const QString address = ui->IpEdit1->text() + QLatin1Char('.') + ui->IpEdit2->text() +
                            QLatin1Char('.') + ui->IpEdit3->text() + QLatin1Char('.') +
                            ui->IpEdit4->text();
    IpText = text::toCp932(address);
    TakeOverPortAndMode();

    OptionsResult result;
    result.IpAddress = IpText;
    result.PortNumber = PortNumber;
    result.ModeText = ModeText;
    // The remaining controls cannot be reached by the user, so OK normally
    // hands back what creation put in. A list left without a selection
    // (a stored value missing from it) hands back nothing, so the stored
    // setting is not overwritten with an empty or unconvertible text.
    const QString port = ui->ComboBox1->currentText();
    const std::string portName = QFile::encodeName(port).toStdString();
    const auto listed = std::find(portNames_.begin(), portNames_.end(), portName);
    result.SerialPortIndex =
        listed == portNames_.end() ? -1 : static_cast<std::int32_t>(listed - portNames_.begin());
    if (ui->ComboBox1->currentIndex() >= 0) {
        result.Port = text::toCp932(port);
    }
    result.BaudRate = parseInt32(ui->ComboBox2->currentText().toStdString());
    if (ui->ComboBox3->currentIndex() >= 0) {
        result.Parity = ui->ComboBox3->currentIndex();
    }
    result.Timeout = parseInt32(ui->ComboBox4->currentText().toStdString());
    const int type = ui->ComboBox5->currentIndex();
    if (type >= 0 && static_cast<std::size_t>(type) < typeNames_.size()) {
        result.FileName = typeNames_[static_cast<std::size_t>(type)];
    }
    if (ui->ComboBox6->currentIndex() >= 0) {
        result.BlockNum = text::toCp932(ui->ComboBox6->currentText());
    }
    result_ = std::move(result);
    accept();
}

void TConfigDlg::Button2Click() {
    // The boxes keep what was typed; the next showing starts from it.
    reject();
}

void TConfigDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        CentreOnDesktop(*this);
    }
}

} // namespace qel
