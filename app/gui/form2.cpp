/*
 * Builds the JPEG options dialog: two radio groups, a grayscale box, and a compression group whose
 * scroll bar drives the rate field. Moving the bar copies its value into the field as text, but
 * typing in the field never moves the bar. Options reads the controls when it is called, so it
 * returns whatever the dialog shows at that moment.
 */
#include "app/gui/form2.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "app/gui/hint.h"
#include "app/gui/radio_group.h"
#include "app/gui/texts.h"

namespace vermaline::gui {

using namespace texts;

namespace {

// Gives the label an object name so that it can be found by name, as the other controls can.
QLabel* MakeLabel(const char* name, const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    return label;
}

} // namespace

TForm2::TForm2(QWidget* parent) : TOptionDialog("Form2", kForm2Caption, 295, 198, parent) {
    RadioGroup1 = new TRadioGroup(kPixelFormat, Items(kPixelFormatItems), this);
    RadioGroup1->setObjectName("RadioGroup1");
    RadioGroup1->SetItemIndex(0);
    SetHint(RadioGroup1, kPixelFormatHint, THintDisplay::hdStored);

    RadioGroup2 = new TRadioGroup(kPerformance, Items(kPerformanceItems), this);
    RadioGroup2->setObjectName("RadioGroup2");
    RadioGroup2->SetItemIndex(0);
    SetHint(RadioGroup2, kPerformanceHint, THintDisplay::hdStored);

    CheckBox1 = new QCheckBox(kGrayscale, this);
    CheckBox1->setObjectName("CheckBox1");
    SetHint(CheckBox1, kGrayscaleHint, THintDisplay::hdStored);

    auto* group = new QGroupBox(kCompression, this);
    group->setObjectName("GroupBox1");
    Edit1 = new QLineEdit("1", group);
    Edit1->setObjectName("Edit1");
    SetHint(Edit1, kRateHint, THintDisplay::hdStored);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, group);
    ScrollBar1->setObjectName("ScrollBar1");
    ScrollBar1->setRange(1, 100);
    ScrollBar1->setPageStep(0);
    // Matches the field's initial "1". This is set before the connect below, so ScrollBar1Change
    // does not run during construction.
    ScrollBar1->setValue(1);
    ScrollBar1->setMinimumWidth(120);
    SetHint(ScrollBar1, kQualityHint, THintDisplay::hdStored);
    // Each change of the bar overwrites the field, including any rate typed there by hand.
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int) { ScrollBar1Change(); });

    // "Taux : [1] /1" above "Qualité [bar] Taille".
    auto* rate = new QHBoxLayout;
    rate->setSpacing(4);
    rate->addWidget(Edit1);
    rate->addWidget(MakeLabel("Label4", kRateScale, group));
    rate->addStretch(1);
    auto* compression = new QGridLayout(group);
    compression->setContentsMargins(8, 4, 8, 6);
    compression->setHorizontalSpacing(6);
    compression->setVerticalSpacing(4);
    compression->addWidget(MakeLabel("Label3", kRate, group), 0, 0);
    // The rate row spans columns 1 and 2, so the field starts at the bar's left edge.
    compression->addLayout(rate, 0, 1, 1, 2);
    compression->addWidget(MakeLabel("Label2", kQuality, group), 1, 0);
    compression->addWidget(ScrollBar1, 1, 1);
    compression->addWidget(MakeLabel("Label1", kSize, group), 1, 2);
    // Only the bar's column stretches; the "Qualité" and "Taille" labels keep their natural width.
    compression->setColumnStretch(1, 1);

    auto* groups = new QHBoxLayout;
    groups->setSpacing(8);
    groups->addWidget(RadioGroup1, 1);
    groups->addWidget(RadioGroup2, 1);
    auto* body = new QVBoxLayout;
    body->setSpacing(6);
    body->addLayout(groups);
    body->addWidget(CheckBox1);
    body->addWidget(group);
    body->addStretch(1);
    Arrange(body);
}

// The width fits four digits plus 12 pixels of frame, enough for the bar's maximum of 100.
void TForm2::MeasureFields() { Edit1->setFixedWidth(Edit1->fontMetrics().horizontalAdvance("0000") + 12); }

void TForm2::ScrollBar1Change() { Edit1->setText(QString::number(ScrollBar1->value())); }

// The pixel-format and performance choices are their item indices in the groups' item lists, and
// the rate is the field's raw text converted to UTF-8.
TJpegOptions TForm2::Options() const {
    TJpegOptions options;
    options.PixelFormat = RadioGroup1->ItemIndex();
    options.Performance = RadioGroup2->ItemIndex();
    options.Grayscale = CheckBox1->isChecked();
    options.Rate = Edit1->text().toStdString();
    return options;
}

} // namespace vermaline::gui
