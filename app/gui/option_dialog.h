#pragma once
// What the option dialogs share: a fixed border with only the close box, the window's font, no
// tooltips, an OK button (modal result 1, the default button) and a Cancel button (Escape). Each
// dialog is laid out from the font in use, so that no caption is cut whatever the font, and never
// smaller than the first version's client area. "Ne plus demander" lets "&Convertir" go on without
// showing the dialog.
#include <QDialog>
#include <QSize>

class QCheckBox;
class QLayout;

namespace vermaline::gui {

class TOptionDialog : public QDialog {
public:
    TOptionDialog(const char* objectName, const char* caption, int clientWidth, int clientHeight, QWidget* parent);

    // Shows the dialog at "&Convertir": returns whether its options apply as accepted. Ticked
    // "Ne plus demander", they do without the dialog being shown.
    bool Ask();

    QCheckBox* DontAskAgain;   // "Ne plus demander", kept in the settings

protected:
    // Puts the dialog's own controls above OK (BitBtn1) and Cancel (BitBtn2) and sizes the
    // dialog to them.
    void Arrange(QLayout* body);
    // Gives the fields the widths their texts need in the font in use.
    virtual void MeasureFields() {}

private:
    void changeEvent(QEvent* event) override;
    // The size the controls need in the font in use, the title included.
    void FitToFont();

    QSize client_;   // the first version's client area
};

} // namespace vermaline::gui
