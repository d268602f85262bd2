/*
 * Base of the option dialogs. The constructor sets the frame, the font, modality and the "Ne plus
 * demander" box; a subclass builds its controls and then calls Arrange, which adds OK and Cancel
 * and sizes the dialog through FitToFont. Each font change reruns FitToFont: subclasses first
 * resize their fields in MeasureFields, then every layout is recomputed. Ask skips showing the
 * dialog when the box is ticked.
 */
#include "app/gui/option_dialog.h"

#include <algorithm>

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPushButton>

#include "app/gui/hint.h"
#include "app/gui/texts.h"

namespace vermaline::gui {

using namespace texts;

TOptionDialog::TOptionDialog(const char* objectName, const char* caption, int clientWidth, int clientHeight,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      client_(clientWidth, clientHeight) {
    setObjectName(objectName);
    setWindowTitle(QString::fromUtf8(caption));
    // setFont sends a FontChange before Arrange has run; FitToFont returns early then.
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    setFont(font);
    setModal(true);
    DontAskAgain = new QCheckBox(kDontAskAgain, this);
    DontAskAgain->setObjectName("DontAskAgain");
    SetHint(DontAskAgain, kDontAskAgainHint, THintDisplay::hdStored);
}

// With the box ticked, exec is never called. Otherwise only OK's result 1 counts: Cancel's 2, or
// the 0 that closing or Escape gives, returns false.
bool TOptionDialog::Ask() { return DontAskAgain->isChecked() || exec() == 1; }

void TOptionDialog::Arrange(QLayout* body) {
    auto* ok = new QPushButton(kOk, this);
    ok->setObjectName("BitBtn1");
    ok->setDefault(true);
    auto* cancel = new QPushButton(kCancel, this);
    cancel->setObjectName("BitBtn2");
    // The results 1 and 2 are the values Ask compares against.
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    for (QPushButton* b : {ok, cancel}) {
        b->setMinimumWidth(75);
        buttons->addWidget(b);
    }
    auto* dialog = new QVBoxLayout(this);
    dialog->setContentsMargins(8, 8, 8, 8);
    dialog->setSpacing(6);
    dialog->addLayout(body, 1);
    dialog->addWidget(DontAskAgain);
    dialog->addLayout(buttons);
    FitToFont();
}

void TOptionDialog::FitToFont() {
    // No layout exists yet during construction, so there is nothing to measure until Arrange
    // installs one.
    if (!layout()) return;
    MeasureFields();
    // The groups' own layouts too: they hold the sizes of the former font.
    for (QLayout* inner : findChildren<QLayout*>()) inner->invalidate();
    layout()->invalidate();
    layout()->activate();
    // The window manager draws the title in its own font, mostly bold, beside an icon and the
    // close box: the title needs its text and about four lines' height of room.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    // Worked example: a title 120 px wide in a font whose line height is 16 gives 120 + 64 + 16 =
    // 200 px.
    const int titleWidth = title.horizontalAdvance(windowTitle()) + 4 * title.height() + 16;
    // The size is the largest of the layout's minimum, client_ and the title's width in each
    // direction. For example, a 190×104 client_ and a 170×120 layout give 190×120, widened further
    // if the title needs more.
    setFixedSize(layout()->totalMinimumSize().expandedTo(client_).expandedTo(QSize(titleWidth, 0)));
}

void TOptionDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitToFont();
}

} // namespace vermaline::gui
