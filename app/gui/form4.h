#pragma once
// "Propriétés du métafichier". Its width and height fields, left empty, give each metafile its own
// picture's size.
#include "app/conversion_options.h"
#include "app/gui/option_dialog.h"

class QLineEdit;

namespace vermaline::gui {

class TForm4 : public TOptionDialog {
public:
    explicit TForm4(QWidget* parent);
    TMetafileOptions Options() const;

    QLineEdit* Edit1;   // "Largeur"
    QLineEdit* Edit2;   // "Hauteur"
    QLineEdit* Edit3;   // "Auteur :"
    QLineEdit* Edit4;   // "Description :"

private:
    void MeasureFields() override;
};

} // namespace vermaline::gui
