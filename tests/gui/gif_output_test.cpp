// "Image GIF" (format index 4) in the window, with its dialog accepted and cancelled, against
// vermaline-convert -f gif with the same settings.
#include <filesystem>

#include <QLineEdit>
#include <QPushButton>

#include "app/gui/filter_combo_box.h"
#include "app/gui/form3.h"
#include "app/gui/radio_group.h"
#include "tests/gui/gui_fixture.h"

namespace vermaline::gui::test {
namespace {

TEST_F(GuiTest, GifOutputOfTheWindowAndOfTheCommandLineAreTheSameBytes) {
    WriteGradient(In("a.bmp"), 101, 75);
    WriteGradient(In("b.bmp"), 40, 30);
    Open({"a.bmp", "b.bmp"});
    Form().FilterComboBox2->setCurrentIndex(4);
    const std::string inputs = " " + In("a.bmp") + " " + In("b.bmp");
    const struct Case {
        int result;         // how the dialog closes
        int compression, dither, colors;
        const char* color;
        const char* arguments;
        uint8_t background;
    } cases[] = {
        {1, 1, 2, 3, "300", "-c 256 --gif-compression rle --gif-dither stucki --gif-background 300", 44},
        // Cancelled: the dialog's settings are not used; "Couleurs" still is.
        {2, 1, 2, 1, "300", "-c mono", 0},
        {2, 1, 2, 0, "300", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string cli = vermaline::test::TempDir();
        Form().RadioGroup1->SetItemIndex(c.colors);
        AnswerDialog(forms.Form3, c.result, [&] {
            forms.Form3->RadioGroup2->SetItemIndex(c.compression);
            forms.Form3->RadioGroup3->SetItemIndex(c.dither);
            forms.Form3->Edit1->setText(c.color);
        });
        Convert();
        ASSERT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(statuses.back(), "Conversion terminée");
        ASSERT_EQ(vermaline::test::Run(std::string(VERMALINE_CONVERT) + " -q -f gif " + c.arguments + " -o " + cli + inputs), 0);
        for (const char* name : {"a.gif", "b.gif"}) {
            const auto window = vermaline::test::ReadFile(Out(name));
            ASSERT_GT(window.size(), 13u) << name;
            EXPECT_EQ(window[11], c.background) << name;
            EXPECT_EQ(window, vermaline::test::ReadFile(cli + "/" + name)) << name;
            ASSERT_TRUE(vermaline::test::PillowDecode(Out(name))) << name;
        }
    }
}

// Letters in the colour field of an accepted dialog fail the file with the integer-conversion
// error; nothing is written.
TEST_F(GuiTest, GifColourFieldWithLettersFailsTheFile) {
    WriteGradient(In("a.bmp"), 8, 8);
    Open({"a.bmp"});
    Form().FilterComboBox2->setCurrentIndex(4);
    AnswerDialog(forms.Form3, 1, [&] { forms.Form3->Edit1->setText("rouge"); });
    Convert();
    EXPECT_EQ(problems, std::vector<std::string>{"a.bmp : 'rouge' n'est pas une valeur entière correcte"});
    EXPECT_NE(statuses.back(), "Conversion terminée");
    EXPECT_TRUE(std::filesystem::is_empty(destination));
}

} // namespace
} // namespace vermaline::gui::test
