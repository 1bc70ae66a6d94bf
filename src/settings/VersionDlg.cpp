/*
 * Shows a fixed-size version dialog with the program picture. When the language is English, the
 * title and two labels take English texts from a numbered caption table. The OK button and a left
 * click on the picture both accept the dialog, and each show the program asks for centres it on
 * the primary screen.
 */
#include "settings/VersionDlg.h"

#include "app/Icons.h"
#include "common/CaptionTable.h"
#include "common/Language.h"
#include "ui_VersionDlg.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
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
    // Routes the picture's mouse events through eventFilter.
    ui->Image1->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TVersionDlg::Button1Click);

    FormCreate(language);
}

TVersionDlg::~TVersionDlg() = default;

void TVersionDlg::FormCreate(std::string_view language) {
    // Other languages keep the captions already set by the design file.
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
        // The label only widens to its size hint, never narrows, and keeps its height.
        ui->Label3->setText(QString::fromUtf8(e->en));
        // The English name is longer than the design label.
        ui->Label3->resize(std::max(ui->Label3->width(), ui->Label3->sizeHint().width()),
                           ui->Label3->height());
    }
}

void TVersionDlg::Button1Click() { accept(); }

bool TVersionDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Image1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Button1Click();
        // Returning true consumes the release, so the picture handles it no further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TVersionDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore from minimised, and leave
    // the position alone.
    if (!event->spontaneous()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect desk = screen->availableGeometry();
            // Centres by the dialog's own size, frame not counted: on an 800 x 600 desktop at the
            // origin, the 320 x 80 dialog moves to 240, 260.
            move(desk.center() - QPoint(width() / 2, height() / 2));
        }
    }
}

} // namespace qel
