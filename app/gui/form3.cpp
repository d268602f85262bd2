/*
 * Builds the GIF options dialog in three columns. The left column holds version and compression,
 * the middle one dithering, and the right one the transparency colour with its spinner and the
 * palette quantizer. Options copies the group indices and the colour field's text, and Quantizer
 * maps the quantizer group's choice to a TQuantizer.
 */
#include "app/gui/form3.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "app/gui/hint.h"
#include "app/gui/radio_group.h"
#include "app/gui/texts.h"
#include "app/gui/up_down.h"

namespace vermaline::gui {

using namespace texts;

TForm3::TForm3(QWidget* parent) : TOptionDialog("Form3", kForm3Caption, 369, 216, parent) {
    RadioGroup4 = new TRadioGroup(kVersion, Items(kVersionItems), this);
    RadioGroup4->setObjectName("RadioGroup4");
    // Version is fixed on its third item and disabled, so Options always reports index 2.
    RadioGroup4->SetItemIndex(2);
    RadioGroup4->setEnabled(false);
    SetHint(RadioGroup4, kVersionHint, THintDisplay::hdStored);

    RadioGroup2 = new TRadioGroup(kCompression, Items(kGifCompressionItems), this);
    RadioGroup2->setObjectName("RadioGroup2");
    RadioGroup2->SetItemIndex(0);
    SetHint(RadioGroup2, kGifCompressionHint, THintDisplay::hdStored);

    RadioGroup3 = new TRadioGroup(kDither, Items(kDitherItems), this);
    RadioGroup3->setObjectName("RadioGroup3");
    RadioGroup3->SetItemIndex(0);
    SetHint(RadioGroup3, kDitherHint, THintDisplay::hdStored);

    auto* group = new QGroupBox(kTransparency, this);
    group->setObjectName("GroupBox1");
    SetHint(group, kTransparencyHint, THintDisplay::hdStored);
    auto* label = new QLabel(kColour, group);
    label->setObjectName("Label1");
    Edit1 = new QLineEdit("0", group);
    Edit1->setObjectName("Edit1");
    // The spinner is bound to Edit1 with a range of 0 to 255, starting from the field's "0".
    UpDown1 = new TUpDown(Edit1, 0, 255, group);
    UpDown1->setObjectName("UpDown1");
    // The spinner sits against its field, as tall as it.
    UpDown1->setFixedWidth(16);
    // An ignored vertical policy lets the row's layout stretch the spinner to the field's height.
    UpDown1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    auto* colour = new QHBoxLayout(group);
    colour->setContentsMargins(8, 4, 8, 6);
    // Zero spacing keeps the spinner flush with its field; the gap after the label is added
    // explicitly.
    colour->setSpacing(0);
    colour->addWidget(label);
    colour->addSpacing(6);
    colour->addWidget(Edit1);
    colour->addWidget(UpDown1);
    colour->addStretch(1);

    RadioGroup5 = new TRadioGroup(kQuantizer, Items(kQuantizerItems), this);
    RadioGroup5->setObjectName("RadioGroup5");
    RadioGroup5->SetItemIndex(0);
    SetHint(RadioGroup5, kQuantizerHint, THintDisplay::hdStored);

    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(RadioGroup4);
    left->addWidget(RadioGroup2);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    right->addWidget(group);
    right->addWidget(RadioGroup5);
    right->addStretch(1);
    auto* body = new QHBoxLayout;
    body->setSpacing(8);
    body->addLayout(left);
    body->addWidget(RadioGroup3);
    body->addLayout(right);
    Arrange(body);
}

// The field is sized for four characters plus 12 pixels of frame, which leaves room for "255".
void TForm3::MeasureFields() { Edit1->setFixedWidth(Edit1->fontMetrics().horizontalAdvance("0000") + 12); }

TGifOptions TForm3::Options() const {
    TGifOptions options;
    options.Compression = RadioGroup2->ItemIndex();
    options.Dither = RadioGroup3->ItemIndex();
    options.Version = RadioGroup4->ItemIndex();
    // The colour stays as the field's text, whatever was typed or set through the spinner.
    options.Color = Edit1->text().toStdString();
    return options;
}

TQuantizer TForm3::Quantizer() const {
    // Only the second item selects qtBest; index 0 or any other index, including no selection,
    // gives qtOctree.
    return RadioGroup5->ItemIndex() == 1 ? TQuantizer::qtBest : TQuantizer::qtOctree;
}

} // namespace vermaline::gui
