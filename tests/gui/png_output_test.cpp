// "Image PNG" (format index 7) in the window, with its "Options PNG" dialog accepted and
// cancelled, against vermaline-convert -f png with the same settings; the level kept between runs.
#include <filesystem>

#include <QPushButton>
#include <QSpinBox>

#include "app/gui/filter_combo_box.h"
#include "app/gui/form5.h"
#include "app/gui/radio_group.h"
#include "app/settings.h"
#include "platform/system/registry.h"
#include "tests/gui/gui_fixture.h"

namespace vermaline::gui::test {
namespace {

// Two sizes, so that each output file is compared byte for byte with its own command-line file.
TEST_F(GuiTest, PngOutputOfTheWindowAndOfTheCommandLineAreTheSameBytes) {
    WriteGradient(In("a.bmp"), 101, 75);
    WriteGradient(In("b.bmp"), 40, 30);
    Open({"a.bmp", "b.bmp"});
    ASSERT_EQ(Form().FilterComboBox2->itemText(7), "Image PNG");
    Form().FilterComboBox2->setCurrentIndex(7);
    const std::string inputs = " " + In("a.bmp") + " " + In("b.bmp");
    const struct Case {
        int result;   // how the dialog closes
        int level, colors;
        const char* arguments;
    } cases[] = {
        {1, 0, 0, "--png-level 0"},
        {1, 9, 2, "--png-level 9 -c 16"},
        // Cancelled: the dialog's level is not used; "Couleurs" still is.
        {2, 0, 1, "-c mono"},
    };
    // Each case writes the command line's output to a new folder, while the window overwrites the
    // same two destination files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string cli = vermaline::test::TempDir();
        // By the cases, entry 0 adds no -c argument, 1 gives "-c mono" and 2 gives "-c 16".
        Form().RadioGroup1->SetItemIndex(c.colors);
        // Result 1 accepts the dialog with this level; result 2 cancels it, and the command line
        // is then given no --png-level.
        AnswerDialog(forms.Form5, c.result, [&] { forms.Form5->SpinEdit1->setValue(c.level); });
        Convert();
        ASSERT_TRUE(errors.empty()) << errors.front();
        ASSERT_TRUE(problems.empty()) << problems.front();
        EXPECT_EQ(statuses.back(), "Conversion terminée");
        ASSERT_EQ(vermaline::test::Run(std::string(VERMALINE_CONVERT) + " -q -f png " + c.arguments + " -o " + cli + inputs), 0);
        for (const char* name : {"a.png", "b.png"}) {
            const auto window = vermaline::test::ReadFile(Out(name));
            // 33 bytes are the PNG signature (8) and the IHDR chunk (25); a shorter file cannot be
            // a whole picture.
            ASSERT_GT(window.size(), 33u) << name;
            EXPECT_EQ(window, vermaline::test::ReadFile(cli + "/" + name)) << name;
            ASSERT_TRUE(vermaline::test::PillowDecode(Out(name))) << name;
        }
    }
    // After three runs only the two names remain: each run overwrote them and wrote nothing else.
    EXPECT_EQ(vermaline::test::ListFolder(destination), (std::vector<std::string>{"a.png", "b.png"}));
}

TEST_F(GuiTest, ThePngLevelIsKeptBetweenRuns) {
    std::filesystem::remove(TRegistry::DefaultFileName());
    Form().show();
    QApplication::processEvents();
    forms.Form5->SpinEdit1->setValue(2);
    // Closing the window saves its settings to the store.
    ASSERT_TRUE(Form().close());
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(kSettingsKey, false));
        EXPECT_EQ(registry.ReadInteger("PNGLevel"), 2);
    }
    forms = CreateApplicationForms();
    // A newly created window shows 6; the saved level is read only when the window is shown.
    ASSERT_EQ(forms.Form5->SpinEdit1->value(), 6);
    Form().show();
    QApplication::processEvents();
    EXPECT_EQ(forms.Form5->SpinEdit1->value(), 2);
    std::filesystem::remove(TRegistry::DefaultFileName());   // the next tests start without a store
}

} // namespace
} // namespace vermaline::gui::test
