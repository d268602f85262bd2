#include "app/gui/form3.h"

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
    RadioGroup4->setGeometry(8, 8, 113, 73);
    RadioGroup4->SetItemIndex(2);
    RadioGroup4->setEnabled(false);
    SetHint(RadioGroup4, kVersionHint, THintDisplay::hdStored);

    RadioGroup2 = new TRadioGroup(kCompression, Items(kGifCompressionItems), this);
    RadioGroup2->setObjectName("RadioGroup2");
    RadioGroup2->setGeometry(8, 88, 113, 57);
    RadioGroup2->SetItemIndex(0);
    SetHint(RadioGroup2, kGifCompressionHint, THintDisplay::hdStored);

    RadioGroup3 = new TRadioGroup(kDither, Items(kDitherItems), this);
    RadioGroup3->setObjectName("RadioGroup3");
    RadioGroup3->setGeometry(128, 8, 121, 137);
    RadioGroup3->SetItemIndex(0);
    SetHint(RadioGroup3, kDitherHint, THintDisplay::hdStored);

    auto* group = new QGroupBox(kTransparency, this);
    group->setObjectName("GroupBox1");
    group->setGeometry(256, 8, 105, 57);
    SetHint(group, kTransparencyHint, THintDisplay::hdStored);
    auto* label = new QLabel(kColour, group);
    label->setObjectName("Label1");
    label->move(8, 24);
    Edit1 = new QLineEdit("0", group);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(56, 20, 28, 21);
    UpDown1 = new TUpDown(Edit1, 0, 255, group);
    UpDown1->setObjectName("UpDown1");
    UpDown1->setGeometry(84, 20, 15, 21);

    AddButtons(256, 152, 105, 6, true);
}

TGifOptions TForm3::Options() const {
    TGifOptions options;
    options.Compression = RadioGroup2->ItemIndex();
    options.Dither = RadioGroup3->ItemIndex();
    options.Version = RadioGroup4->ItemIndex();
    options.Color = Edit1->text().toStdString();
    return options;
}

} // namespace vermaline::gui
