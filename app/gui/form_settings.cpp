/*
 * Adapts the five forms' controls to the TSettingsWindow interface. Each setting is routed to one
 * of these: a folder list, the main window's geometry or maximised state, a text field, a check
 * box, a combo box, the spin box, a scroll bar or a radio group. LoadFormSettings and
 * SaveFormSettings each build one adapter on the stack beside a fresh registry and hand both to
 * LoadSettings or SaveSettings, which call its getters or setters. A setting that none of the
 * routes covers throws std::invalid_argument from the private lookup helpers.
 */
#include "app/gui/form_settings.h"

#include <stdexcept>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>

#include "app/gui/directory_list_box.h"
#include "app/gui/filter_combo_box.h"
#include "app/gui/form1.h"
#include "app/gui/form2.h"
#include "app/gui/form3.h"
#include "app/gui/form4.h"
#include "app/gui/form5.h"
#include "app/gui/radio_group.h"
#include "app/gui/window_geometry.h"
#include "app/settings.h"
#include "platform/system/registry.h"

namespace vermaline::gui {

namespace {

class TFormSettings : public TSettingsWindow {
public:
    TFormSettings(TForm1& form1, TForm2& form2, TForm3& form3, TForm4& form4, TForm5& form5)
        : form1_(form1), form2_(form2), form3_(form3), form4_(form4), form5_(form5) {}

    // Folder lists are tried first, then the geometry; only then does TextField run, and it throws
    // for any other setting.
    std::string Text(TSetting setting) override {
        if (TDirectoryListBox* list = FolderList(setting)) return list->Directory().toStdString();
        if (setting == TSetting::stWindow) return GeometryText(form1_);
        return TextField(setting)->text().toStdString();
    }

    void SetText(TSetting setting, const std::string& text) override {
        // A folder that does not exist leaves the list (and the linked file list) where it is.
        if (TDirectoryListBox* list = FolderList(setting))
            list->SetDirectory(QString::fromStdString(text));
        else if (setting == TSetting::stWindow)
            RestoreGeometry(form1_, text);
        else
            TextField(setting)->setText(QString::fromStdString(text));
    }

    bool Checked(TSetting setting) override {
        // Maximised is read from the main window's state, not from a check box.
        if (setting == TSetting::stMaximised) return form1_.isMaximized();
        return CheckBox(setting)->isChecked();
    }

    void SetChecked(TSetting setting, bool checked) override {
        // Only maximising is applied: a stored false leaves the window state as it already is.
        if (setting == TSetting::stMaximised) {
            if (checked) form1_.setWindowState(form1_.windowState() | Qt::WindowMaximized);
            return;
        }
        CheckBox(setting)->setChecked(checked);
        // "Échelle" switches the preview's stretching as a click does.
        if (setting == TSetting::stScale) form1_.CheckBox1Click();
    }

    // Form1's combo boxes and radio group, the background colour, the size mode and the PNG level
    // are read directly. Any other setting goes to RadioGroup, which throws when the setting is
    // not one of its radio groups.
    int32_t Index(TSetting setting) override {
        if (setting == TSetting::stOutputFormat) return form1_.FilterComboBox2->currentIndex();
        if (setting == TSetting::stIfExists) return form1_.ComboBox1->currentIndex();
        if (setting == TSetting::stBackground) return static_cast<int32_t>(form1_.Background());
        if (setting == TSetting::stPngLevel) return form5_.SpinEdit1->value();
        if (setting == TSetting::stColorDepth) return form1_.RadioGroup1->ItemIndex();
        if (setting == TSetting::stSizeMode) return static_cast<int32_t>(form1_.SizeMode());
        if (setting == TSetting::stPalette) return form1_.ComboBox2->currentIndex();
        return RadioGroup(setting)->ItemIndex();
    }

    void SetIndex(TSetting setting, int32_t index) override {
        // An index outside the entries leaves none selected (the first, for a choice that always
        // has one).
        if (setting == TSetting::stOutputFormat)
            form1_.FilterComboBox2->setCurrentIndex(index >= 0 && index < form1_.FilterComboBox2->count() ? index : -1);
        else if (setting == TSetting::stIfExists)
            form1_.ComboBox1->setCurrentIndex(index >= 0 && index < form1_.ComboBox1->count() ? index : 0);
        else if (setting == TSetting::stBackground)
            form1_.SetBackground(static_cast<uint32_t>(index) & 0xFFFFFF);
        else if (setting == TSetting::stPngLevel)
            form5_.SpinEdit1->setValue(index);   // a level outside 0 to 9 is brought to the nearer end
        else if (setting == TSetting::stColorDepth)
            form1_.RadioGroup1->SetItemIndex(index >= 0 && index < form1_.RadioGroup1->Count() ? index : 0);
        else if (setting == TSetting::stSizeMode)
            form1_.SetSizeMode(index >= 0 && index <= static_cast<int32_t>(TSizeMode::smFixed) ? static_cast<TSizeMode>(index)
                                                                                                : TSizeMode::smSame);
        else if (setting == TSetting::stPalette)
            form1_.ComboBox2->setCurrentIndex(index == 1 ? 1 : 0);
        else if (setting == TSetting::stQuantizer)
            RadioGroup(setting)->SetItemIndex(index == 1 ? 1 : 0);
        else
            RadioGroup(setting)->SetItemIndex(index);
    }

    // QScrollBar::setValue clamps the position to the bar's range.
    void SetJpegRatePosition(int32_t position) override { form2_.ScrollBar1->setValue(position); }

private:
    // Returns null for every setting that is not a folder, which is what lets Text and SetText try
    // this route before the others.
    TDirectoryListBox* FolderList(TSetting setting) const {
        switch (setting) {
        case TSetting::stSourceFolder: return form1_.DirectoryListBox1;
        case TSetting::stDestinationFolder: return form1_.DirectoryListBox2;
        default: return nullptr;
        }
    }

    // A setting missing from this switch throws. A new text setting must therefore be mapped here,
    // or handled before the call.
    QLineEdit* TextField(TSetting setting) const {
        switch (setting) {
        case TSetting::stPercent: return form1_.Edit1;
        case TSetting::stWidth: return form1_.Edit2;
        case TSetting::stHeight: return form1_.Edit3;
        case TSetting::stJpegRate: return form2_.Edit1;
        case TSetting::stGifColor: return form3_.Edit1;
        default: throw std::invalid_argument("not a text setting");
        }
    }

    QCheckBox* CheckBox(TSetting setting) const {
        switch (setting) {
        case TSetting::stScale: return form1_.CheckBox1;
        case TSetting::stVisualise: return form1_.CheckBox2;
        case TSetting::stDelete: return form1_.CheckBox3;
        case TSetting::stJpegGrayscale: return form2_.CheckBox1;
        case TSetting::stFit: return form1_.CheckBox4;
        case TSetting::stNoEnlarge: return form1_.CheckBox5;
        case TSetting::stSubfolders: return form1_.CheckBox6;
        case TSetting::stJpegDontAsk: return form2_.DontAskAgain;
        case TSetting::stGifDontAsk: return form3_.DontAskAgain;
        case TSetting::stMetafileDontAsk: return form4_.DontAskAgain;
        case TSetting::stPngDontAsk: return form5_.DontAskAgain;
        default: throw std::invalid_argument("not a boolean setting");
        }
    }

    // Quantizer is mapped here too, but SetIndex limits its index to 0 or 1 before calling this.
    TRadioGroup* RadioGroup(TSetting setting) const {
        switch (setting) {
        case TSetting::stJpegPixelFormat: return form2_.RadioGroup1;
        case TSetting::stJpegPerformance: return form2_.RadioGroup2;
        case TSetting::stGifCompression: return form3_.RadioGroup2;
        case TSetting::stGifDither: return form3_.RadioGroup3;
        case TSetting::stGifVersion: return form3_.RadioGroup4;
        case TSetting::stQuantizer: return form3_.RadioGroup5;
        default: throw std::invalid_argument("not an item setting");
        }
    }

    // The forms are only referenced, so they must outlive the adapter, which lives for a single
    // load or save.
    TForm1& form1_;
    TForm2& form2_;
    TForm3& form3_;
    TForm4& form4_;
    TForm5& form5_;
};

} // namespace

// LoadSettings drives the setters; the adapter is dropped when the call returns.
void LoadFormSettings(TForm1& form1, TForm2& form2, TForm3& form3, TForm4& form4, TForm5& form5) {
    TRegistry registry;
    TFormSettings window(form1, form2, form3, form4, form5);
    LoadSettings(registry, window);
}

// SaveSettings drives the getters, and any error it raises leaves this function unchanged.
void SaveFormSettings(TForm1& form1, TForm2& form2, TForm3& form3, TForm4& form4, TForm5& form5) {
    TRegistry registry;
    TFormSettings window(form1, form2, form3, form4, form5);
    SaveSettings(registry, window);
}

} // namespace vermaline::gui
