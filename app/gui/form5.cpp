/*
 * Builds the PNG options dialog: a group holding a compression-level spin box between two labels,
 * laid out by the shared dialog base above its common buttons. Options reads the chosen level back
 * as PNG options.
 */
#include "app/gui/form5.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

#include "app/gui/hint.h"
#include "app/gui/texts.h"
#include "writers/png_output.h"

namespace vermaline::gui {

using namespace texts;

TForm5::TForm5(QWidget* parent) : TOptionDialog("Form5", kForm5Caption, 190, 104, parent) {
    auto* group = new QGroupBox(kCompression, this);
    group->setObjectName("GroupBox1");
    auto* label = new QLabel(kLevel, group);
    label->setObjectName("Label1");
    // A spin box holds only the levels zlib knows: no text to reject later.
    SpinEdit1 = new QSpinBox(group);
    SpinEdit1->setObjectName("SpinEdit1");
    // setValue later clamps any value to this range, whether typed or restored from the settings,
    // so Options only ever returns a level inside it.
    SpinEdit1->setRange(kMinPngLevel, kMaxPngLevel);
    SpinEdit1->setValue(kDefaultPngLevel);
    SetHint(SpinEdit1, kLevelHint, THintDisplay::hdStored);
    auto* scale = new QLabel(kLevelScale, group);
    scale->setObjectName("Label2");
    auto* level = new QHBoxLayout(group);
    level->setContentsMargins(8, 4, 8, 6);
    level->setSpacing(6);
    level->addWidget(label);
    level->addWidget(SpinEdit1);
    level->addWidget(scale);
    level->addStretch(1);

    auto* body = new QVBoxLayout;
    body->addWidget(group);
    body->addStretch(1);
    // Arrange adds the buttons and sizes the dialog from the finished layout, so it comes after
    // the group is built.
    Arrange(body);
}

TPngOptions TForm5::Options() const {
    TPngOptions options;
    options.Level = SpinEdit1->value();
    return options;
}

} // namespace vermaline::gui
