// The system clipboard behind the platform clipboard: a GIF image travels as image/gif and as a
// picture, and a GIF another program put there as image/gif pastes.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPushButton>

#include "app/gui/system_clipboard.h"
#include "platform/system/stream.h"
#include "gif/gif_image.h"
#include "gif/gif_module.h"
#include "tests/gui/gui_fixture.h"

namespace vermaline::gui::test {
namespace {

// Each test needs an application object for the system clipboard and the GIF module set up. The
// clipboard is emptied so data from an earlier test cannot count.
class SystemClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        InitializeGIFModule();
        QGuiApplication::clipboard()->clear();
    }
    TSystemClipboard clipboard;
};

// A 3×2 GIF of three colours.
void Fill(TGIFImage& image) {
    // The list takes ownership of the frame. The reference `f` stays valid because only the owning
    // pointer moves, not the frame.
    auto frame = std::make_unique<TGIFSubImage>(image);
    TGIFSubImage& f = *frame;
    image.Images().Add(std::move(frame));
    f.DoSetBounds(0, 0, 3, 2);
    for (TColor c : {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}) f.ColorMap().Add(c);
    // Palette indices row by row: the first row is red, green, blue and the second is blue, green,
    // red. Pixel (2,0) is index 2, which is blue.
    const uint8_t pixels[] = {0, 1, 2, 2, 1, 0};
    std::copy(std::begin(pixels), std::end(pixels), f.PixelData());
}

TEST_F(SystemClipboard, AnImageGoesOutAsGIFAndAsAPicture) {
    TGIFImage empty;
    // An image with no frames puts nothing on the clipboard, so `before` is null or has no
    // formats.
    empty.SaveToClipboard(clipboard);
    const QMimeData* before = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!before || before->formats().isEmpty()) << "nothing without frames";

    TGIFImage image;
    Fill(image);
    image.SaveToClipboard(clipboard);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime->hasFormat("image/gif"));
    // The image/gif data starts with the GIF signature.
    EXPECT_TRUE(mime->data("image/gif").startsWith("GIF8"));
    ASSERT_TRUE(mime->hasImage());
    const QImage picture = qvariant_cast<QImage>(mime->imageData());
    EXPECT_EQ(picture.size(), QSize(3, 2));
    EXPECT_EQ(picture.pixel(2, 0), qRgb(0, 0, 255));

    TGIFImage pasted;
    // Reads back what the save put on the clipboard under the GIF format.
    pasted.LoadFromClipboardFormat(CF_GIF, clipboard.GetData(CF_GIF));
    ASSERT_EQ(pasted.Images().Count(), 1);
    // The third byte of the pixel data is index 2, which maps to blue through the frame's colour
    // map.
    EXPECT_EQ(pasted.Images().Image(0)->ActiveColorMap().GetColor(pasted.Images().Image(0)->PixelData()[2]),
              RGB(0, 0, 255));
}

TEST_F(SystemClipboard, AGIFFromAnotherProgramPastes) {
    TGIFImage image;
    Fill(image);
    TMemoryStream stream;
    // Encodes the image as GIF bytes, standing in for what another program would place on the
    // clipboard.
    image.SaveToStream(stream);
    auto mime = std::make_unique<QMimeData>();
    const std::vector<uint8_t> bytes = stream.Bytes();
    mime->setData("image/gif", QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(mime.release());  // the clipboard owns it
    ASSERT_TRUE(clipboard.HasFormat(CF_GIF));
    // With no data given, the load reads the clipboard installed here, so the system clipboard is
    // installed for this one load.
    SetClipboard(std::make_unique<TSystemClipboard>());
    TGIFImage pasted;
    pasted.LoadFromClipboardFormat(CF_GIF, {});  // from the clipboard itself
    // Puts a memory clipboard back so later code does not reach the system clipboard.
    SetClipboard(std::make_unique<TMemoryClipboard>());
    ASSERT_EQ(pasted.Images().Count(), 1);
    EXPECT_EQ(pasted.Width(), 3);
}

} // namespace
} // namespace vermaline::gui::test
