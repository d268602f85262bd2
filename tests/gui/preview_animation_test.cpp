// An animated GIF selected in the file list animates in the preview. The painters' clock is one
// the test moves: no test depends on real time.
#include <QImage>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QPixmap>

#include "app/gui/filter_combo_box.h"
#include "platform/system/threads.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/manual_paint_clock.h"
#include "tests/support/oracle.h"

namespace vermaline::gui::test {
namespace {

class Preview : public GuiTest {
protected:
    void TearDown() override {
        forms.Form1.reset();  // stops the preview's painter before the clock goes
        TSynchronizer::Instance().CheckSynchronize();
    }
    vermaline::test::TManualPaintClock clock;
};

QRgb Shown(TForm1& form) {
    const QPixmap pixmap = form.Image1->pixmap();
    return pixmap.isNull() ? 0 : pixmap.toImage().pixel(1, 1);
}

TEST_F(Preview, AnAnimatedGIFAnimatesInThePreview) {
    if (!vermaline::test::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_EQ(vermaline::test::Run("convert -size 20x10 -delay 3 xc:red xc:lime xc:blue -loop 0 " + In("anim.gif")), 0);
    WriteGradient(In("still.bmp"), 20, 10);
    Open({});
    TSynchronizer::Instance().SetMainThread();
    Form().FileListBox1->setCurrentRow(0);
    Form().FileListBox1DblClick();
    EXPECT_EQ(Form().Edit2->text(), "20");
    EXPECT_EQ(Shown(Form()), qRgb(255, 0, 0)) << "the first frame at once";

    std::vector<QRgb> seen{Shown(Form())};
    clock.RunUntil([&] {
        if (Shown(Form()) != seen.back()) seen.push_back(Shown(Form()));
        return seen.size() >= 4;
    });
    EXPECT_EQ(seen, (std::vector<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 0)}))
        << "the frames follow each other and loop";
    EXPECT_EQ(clock.Waits(), std::vector<uint32_t>(3, 36)) << "each after its delay";

    // Another file replaces the animation; nothing of it is painted afterwards.
    Form().FileListBox1->setCurrentRow(1);
    Form().FileListBox1DblClick();
    const QRgb still = Shown(Form());
    const size_t waits = clock.Waits().size();
    clock.Advance(60000);
    TSynchronizer::Instance().CheckSynchronize();
    EXPECT_EQ(Shown(Form()), still);
    EXPECT_EQ(clock.Waits().size(), waits) << "no painter waits for a next frame";
    EXPECT_TRUE(errors.empty());
}

TEST_F(Preview, ConvertingAnAnimatedGIFWritesItsFirstFrameWhileThePreviewAnimates) {
    if (!vermaline::test::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_EQ(vermaline::test::Run("convert -size 20x10 -delay 3 xc:red xc:lime xc:blue -loop 0 " + In("anim.gif")), 0);
    Open({"anim.gif"});
    TSynchronizer::Instance().SetMainThread();
    Form().FileListBox1->setCurrentRow(0);
    Form().FileListBox1DblClick();
    Form().FileListBox1->item(0)->setSelected(true);
    // Let the preview move on to a later frame first.
    ASSERT_TRUE(clock.RunUntil([&] { return Shown(Form()) == qRgb(0, 0, 255); }));
    Form().CheckBox2->setChecked(true);  // "Visualiser": the batch shows each file and yields
    Form().FilterComboBox2->setCurrentIndex(0);
    Convert();
    ASSERT_TRUE(errors.empty()) << errors.front();
    TBitmap written;
    written.LoadFromFile(Out("anim.bmp"));
    ASSERT_EQ(written.Width(), 20);
    EXPECT_EQ(written.GetPixel(5, 5), RGB(255, 0, 0)) << "the first frame, whatever the preview shows";
}

} // namespace
} // namespace vermaline::gui::test
