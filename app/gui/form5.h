#pragma once
// "Options PNG".
#include "app/conversion_options.h"
#include "app/gui/option_dialog.h"

class QSpinBox;

namespace vermaline::gui {

class TForm5 : public TOptionDialog {
public:
    explicit TForm5(QWidget* parent);
    TPngOptions Options() const;

    QSpinBox* SpinEdit1;   // the deflate level, 0 to 9
};

} // namespace vermaline::gui
