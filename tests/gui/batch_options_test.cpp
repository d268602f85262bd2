// The window's batch options beyond the first version's: fit in a box, no enlarging, sub-folders
// and existing outputs, driven as a user drives them.
#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/gui/filter_combo_box.h"
#include "app/gui/form3.h"
#include "app/gui/radio_group.h"
#include "tests/gui/gui_fixture.h"

namespace vermaline::gui::test {
namespace {

using vermaline::test::Capture;

std::string Size(const std::string& path) { return Capture("identify -format '%wx%h' " + path); }

TEST_F(GuiTest, FitInABoxWithoutEnlarging) {
    WriteGradient(In("paysage.bmp"), 300, 200);
    WriteGradient(In("portrait.bmp"), 120, 450);
    WriteGradient(In("petit.bmp"), 40, 30);
    Open({"paysage.bmp", "portrait.bmp", "petit.bmp"});
    Form().RadioButton3->click();
    Form().Edit2->setText("100");
    Form().Edit3->setText("100");
    Form().CheckBox4->setChecked(true);
    Form().CheckBox5->setChecked(true);
    Convert();
    ASSERT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(Size(Out("paysage.bmp")), "100x67");
    EXPECT_EQ(Size(Out("portrait.bmp")), "27x100");
    EXPECT_EQ(Size(Out("petit.bmp")), "40x30") << "not enlarged";
}

// "Inclure les sous-dossiers": the selected files and every picture of the sub-folders, each
// tree level recreated under the destination. "Renommer" then keeps every existing output and
// writes name-1; "Ignorer" leaves them and writes nothing.
TEST_F(GuiTest, SubfoldersAndExistingOutputs) {
    std::filesystem::create_directories(In("un/deux"));
    WriteGradient(In("a.bmp"), 4, 3);
    WriteGradient(In("non.bmp"), 4, 3);
    WriteGradient(In("un/b.bmp"), 5, 4);
    WriteGradient(In("un/deux/c.bmp"), 6, 5);
    Open({"a.bmp"});
    Form().FilterComboBox2->setCurrentIndex(5);
    Form().CheckBox6->setChecked(true);
    Convert();
    ASSERT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(Capture("cd " + destination + " && find . -type f | sort"), "./a.tif\n./un/b.tif\n./un/deux/c.tif\n");
    const std::vector<uint8_t> before = vermaline::test::ReadFile(Out("un/b.tif"));

    Form().ComboBox1->setCurrentIndex(2);   // "Renommer"
    Convert();
    EXPECT_EQ(Capture("cd " + destination + " && find . -type f | sort"),
              "./a-1.tif\n./a.tif\n./un/b-1.tif\n./un/b.tif\n./un/deux/c-1.tif\n./un/deux/c.tif\n");
    EXPECT_EQ(vermaline::test::ReadFile(Out("un/b.tif")), before);

    Form().ComboBox1->setCurrentIndex(1);   // "Ignorer"
    Convert();
    EXPECT_EQ(statuses.back(), "Conversion terminée : 0 fichier converti, 3 ignorés");
    EXPECT_EQ(vermaline::test::ReadFile(Out("un/b.tif")), before);
    EXPECT_EQ(Capture("cd " + destination + " && find . -type f | wc -l"), "6\n");
}

// "Palette : fixe" in "Couleurs" and the GIF dialog's "Meilleure" give the files of
// vermaline-convert --palette fixed and --quantizer best; the defaults, those of neither.
TEST_F(GuiTest, ThePaletteAndQuantizerChoicesAreTheCommandLines) {
    WriteGradient(In("a.bmp"), 64, 48);
    Open({"a.bmp"});
    Form().RadioGroup1->SetItemIndex(2);   // "16 couleurs"
    const struct {
        int palette, quantizer;
        const char* arguments;
    } cases[] = {{0, 0, ""}, {1, 0, "--palette fixed"}, {0, 1, "--quantizer best"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        Form().ComboBox2->setCurrentIndex(c.palette);
        forms.Form3->RadioGroup5->SetItemIndex(c.quantizer);
        std::filesystem::remove(Out("a.bmp"));
        Convert();
        ASSERT_TRUE(problems.empty()) << problems.front();
        const std::string cli = vermaline::test::TempDir();
        ASSERT_EQ(vermaline::test::Run(std::string(VERMALINE_CONVERT) + " -q -c 16 " + c.arguments + " -o " + cli + " " +
                                       In("a.bmp")),
                  0);
        EXPECT_EQ(vermaline::test::ReadFile(Out("a.bmp")), vermaline::test::ReadFile(cli + "/a.bmp"));
    }
}

} // namespace
} // namespace vermaline::gui::test
