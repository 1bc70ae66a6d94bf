#include "gui/settings/VersionDlg.h"

#include "gui/widgets/Placement.h"
#include "gui/widgets/Icons.h"
#include "core/common/CaptionTable.h"
#include "core/common/Language.h"
#include "ui_VersionDlg.h"

#include <QMouseEvent>
#include <algorithm>

namespace qel {

namespace {

// Caption table of the version dialog; only the English column is applied.
const TextEntry kVersionCaptions[] = {
    {217, "バージョン情報", "Version information"},
    {218, "KELMO Servanta", "KELMO Servanta"},
    {220, "KELMO株式会社", "KELMO Corporation"},
    {kTableEnd, "", ""},
};

constexpr int kFontPixels = 12;

} // namespace

TVersionDlg::TVersionDlg(std::string_view language, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TVersionDlg>()) {
    ui->setupUi(this);
    // Dialog border without border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont f = font();
    f.setPixelSize(kFontPixels);
    setFont(f);
    setFixedSize(320, 80);

    ui->Image1->setPixmap(programPixmap(32));
    ui->Image1->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TVersionDlg::Button1Click);

    FormCreate(language);
    FitLabels();
}

TVersionDlg::~TVersionDlg() = default;

void TVersionDlg::FormCreate(std::string_view language) {
    if (!isEnglish(language)) {
        return;
    }
    if (const TextEntry* e = FindTextEntry(kVersionCaptions, 217)) {
        setWindowTitle(QString::fromUtf8(e->en));
    }
    if (const TextEntry* e = FindTextEntry(kVersionCaptions, 218)) {
        ui->Label1->setText(QString::fromUtf8(e->en));
    }
    if (const TextEntry* e = FindTextEntry(kVersionCaptions, 220)) {
        ui->Label3->setText(QString::fromUtf8(e->en));
    }
}

void TVersionDlg::FitLabels() {
    // The design widths fit the design font; a text drawn wider by the font
    // in use (or the longer English maker name) widens its label instead of
    // being cut, and the date moves right of the version when they would meet.
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4}) {
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    }
    const int versionEnd = ui->Label2->x() + ui->Label2->width();
    if (ui->Label4->x() < versionEnd) {
        ui->Label4->move(versionEnd, ui->Label4->y());
    }
}

void TVersionDlg::Button1Click() {
    accept();
}

bool TVersionDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Image1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Button1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TVersionDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        CentreOnDesktop(*this);
    }
}

} // namespace qel
