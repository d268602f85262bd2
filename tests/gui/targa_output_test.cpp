// "Image TrueVision" (format index 6) in the window, against vermaline-convert -f tga.
#include <QPushButton>

#include "app/gui/filter_combo_box.h"
#include "app/gui/radio_group.h"
#include "tests/gui/gui_fixture.h"

namespace vermaline::gui::test {
namespace {

TEST_F(GuiTest, TargaOutputOfTheWindowAndOfTheCommandLineAreTheSameBytes) {
    WriteGradient(In("a.bmp"), 101, 75);
    WriteGradient(In("b.bmp"), 40, 30);
    Open({"a.bmp", "b.bmp"});
    Form().FilterComboBox2->setCurrentIndex(6);
    const std::string inputs = " " + In("a.bmp") + " " + In("b.bmp");
    const std::string cli = vermaline::test::TempDir();
    const std::string convert = std::string(VERMALINE_CONVERT) + " -q -f tga -o " + cli;
    // Radio item 3 is compared with the command line run with -c 256, item 0 with it run without;
    // each pass compares the files that both sides have just written under the same names.
    for (int colors : {0, 3}) {
        Form().RadioGroup1->SetItemIndex(colors);
        Convert();
        ASSERT_TRUE(errors.empty()) << errors.front();
        ASSERT_EQ(vermaline::test::Run(convert + (colors == 3 ? " -c 256" : "") + inputs), 0);
        for (const char* name : {"a.tga", "b.tga"}) {
            const auto window = vermaline::test::ReadFile(Out(name));
            // A TGA header is 18 bytes, so a shorter file could hold neither the image-type byte
            // read next nor any pixel.
            ASSERT_GT(window.size(), 18u) << name;
            // Byte 2 is the TGA image type: 9 is run-length colour-mapped, which the 256-colour
            // item must give, and 10 is run-length true colour.
            EXPECT_EQ(window[2], colors == 3 ? 9 : 10) << name;
            // Byte-for-byte equality with the command line, then a Pillow decode, so that output
            // which is identical but unreadable on both sides still fails.
            EXPECT_EQ(window, vermaline::test::ReadFile(cli + "/" + name)) << name;
            ASSERT_TRUE(vermaline::test::PillowDecode(Out(name))) << name;
        }
    }
}

} // namespace
} // namespace vermaline::gui::test
