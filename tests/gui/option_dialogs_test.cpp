// "Options…" beside the format list, and "Ne plus demander" in the dialogs, driven as a user
// drives them.
#include <filesystem>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/gui/filter_combo_box.h"
#include "app/gui/form2.h"
#include "app/gui/form3.h"
#include "app/gui/form4.h"
#include "app/gui/form5.h"
#include "readers/metafile/metafile.h"
#include "tests/gui/gui_fixture.h"

namespace vermaline::gui::test {
namespace {

using vermaline::test::Capture;

class OptionDialogs : public GuiTest {
protected:
    // The dialog of each output format, by entry of the format list (none for those without options).
    std::vector<TOptionDialog*> DialogsByFormat() const {
        return {nullptr, forms.Form2, forms.Form4, forms.Form4, forms.Form3, nullptr, nullptr, forms.Form5};
    }
};

TEST_F(OptionDialogs, OptionsShowsTheChosenFormatsDialog) {
    Form().Edit2->setText("321");
    Form().Edit3->setText("123");
    const std::vector<TOptionDialog*> dialogs = DialogsByFormat();
    ASSERT_EQ(static_cast<int>(dialogs.size()), Form().FilterComboBox2->count());
    for (int format = 0; format < Form().FilterComboBox2->count(); ++format) {
        Form().FilterComboBox2->setCurrentIndex(format);
        TOptionDialog* dialog = dialogs[static_cast<size_t>(format)];
        const std::string entry = Form().FilterComboBox2->currentText().toStdString();
        EXPECT_EQ(Form().BitBtn4->isEnabled(), dialog != nullptr) << entry;
        if (!dialog) continue;
        // Ticked or not, "Options…" shows the dialog.
        dialog->DontAskAgain->setChecked(format % 2 == 0);
        bool shown = false;
        AnswerDialog(dialog, 2, [&] { shown = true; });
        Form().BitBtn4->click();
        EXPECT_TRUE(shown) << entry;
        EXPECT_FALSE(dialog->isVisible()) << entry;
    }
    EXPECT_EQ(forms.Form4->Edit1->text(), "") << "the metafile dialog keeps each file's own size";
    EXPECT_EQ(forms.Form4->Edit2->text(), "");
    Form().FilterComboBox2->setCurrentIndex(-1);
    EXPECT_FALSE(Form().BitBtn4->isEnabled()) << "no format chosen";
    EXPECT_TRUE(errors.empty());
}

// Options set through "Options…" with "Ne plus demander" ticked: "&Convertir" no longer shows the
// dialog and converts with its options as if accepted; unticked, the dialog comes back.
TEST_F(OptionDialogs, NePlusDemanderConvertsWithTheDialogsOptionsWithoutShowingIt) {
    WriteGradient(In("a.bmp"), 40, 30);
    Open({"a.bmp"});
    const struct {
        int format;
        TOptionDialog* dialog;
        std::function<void()> edit;
        std::function<void()> check;
    } rows[] = {
        {1, forms.Form2, [&] { forms.Form2->Edit1->setText("60"); },
         [&] { EXPECT_EQ(Capture("identify -format %Q " + Out("a.jpg")), "40") << "quality 100 - 60"; }},
        {3, forms.Form4,
         [&] {
             forms.Form4->Edit3->setText("Moi");
             forms.Form4->Edit4->setText("Essai");
         },
         [&] {
             TMetafile metafile;
             metafile.LoadFromFile(Out("a.emf"));
             EXPECT_EQ(metafile.CreatedBy(), "Moi") << "stored as when accepted";
             EXPECT_EQ(metafile.Description(), "Essai");
         }},
        {4, forms.Form3, [&] { forms.Form3->Edit1->setText("7"); },
         // The logical screen descriptor's background colour index (GIF89a, byte 11).
         [&] { EXPECT_EQ(vermaline::test::ReadFile(Out("a.gif")).at(11), 7); }},
        {7, forms.Form5, [&] { forms.Form5->SpinEdit1->setValue(0); },
         // Level 0 stores the rows as they are: the file is larger than the picture's bytes.
         [&] { EXPECT_GT(std::filesystem::file_size(Out("a.png")), 40u * 30u * 3u); }},
    };
    for (const auto& row : rows) {
        const std::string entry = Form().FilterComboBox2->itemText(row.format).toStdString();
        Form().FilterComboBox2->setCurrentIndex(row.format);
        Form().Edit2->setText("40");
        Form().Edit3->setText("30");
        AnswerDialog(row.dialog, 1, [&] {
            row.edit();
            row.dialog->DontAskAgain->setChecked(true);
        });
        Form().BitBtn4->click();

        bool shown = false;
        AnswerDialog(row.dialog, 2, [&] { shown = true; });
        Convert();
        EXPECT_FALSE(shown) << entry;
        ASSERT_TRUE(errors.empty()) << entry << ": " << errors.front();
        row.check();

        row.dialog->DontAskAgain->setChecked(false);
        Convert();
        EXPECT_TRUE(shown) << entry << ": unticked, the dialog comes back";
    }
}

} // namespace
} // namespace vermaline::gui::test
