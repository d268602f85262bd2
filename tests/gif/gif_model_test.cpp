// The GIF model: colour tables, versions, bounds, settings and registries.
#include <gtest/gtest.h>

#include "gif/gif_application_extensions.h"
#include "gif/gif_messages.h"
#include "tests/gif/gif_test_support.h"

namespace vermaline {
namespace {

using test::Bytes;

// Collects warning messages and also checks that each has warning severity. The handler captures
// this, so the object must stay where it is while the image can warn.
struct Warnings {
    explicit Warnings(TGIFImage& image) {
        image.WarningHandler = [this](const TGIFPersistent&, TGIFSeverity severity, const std::string& m) {
            EXPECT_EQ(severity, TGIFSeverity::gsWarning);
            list.push_back(m);
        };
    }
    std::vector<std::string> list;
};

// Passes only when f throws a GIFException with exactly this message. Any other exception type is
// not caught here and propagates to the test framework.
void ExpectGifError(const std::function<void()>& f, const char* message) {
    try {
        f();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST(GifColorMap, AddIndexOfDeleteAndCapacity) {
    TGIFImage image;
    Warnings warnings(image);
    TGIFColorMap& map = image.GlobalColorMap();
    EXPECT_EQ(map.Add(RGB(1, 2, 3)), 0);
    EXPECT_EQ(map.Add(RGB(4, 5, 6)), 1);
    // Add does not check for duplicates, so the same colour gets a second index.
    EXPECT_EQ(map.Add(RGB(1, 2, 3)), 2);
    // Three entries still fit the smallest capacity, 16.
    EXPECT_EQ(map.Capacity(), 16);
    // In an unsorted map, IndexOf returns the last matching entry.
    EXPECT_EQ(map.IndexOf(RGB(1, 2, 3)), 2) << "unsorted: the last match";
    // AddUnique returns the existing index and adds nothing, so the count stays at 3.
    EXPECT_EQ(map.AddUnique(RGB(4, 5, 6)), 1);
    EXPECT_EQ(map.EntryCount(), 3);
    EXPECT_EQ(map.GetColor(1), RGB(4, 5, 6));
    // An out-of-range read does not throw. It warns once and falls back to entry 0.
    EXPECT_EQ(map.GetColor(7), RGB(1, 2, 3)) << "out of range: entry 0";
    EXPECT_EQ(warnings.list, std::vector<std::string>{sBadColorIndex});
    // Delete shifts the later entries down by one.
    map.Delete(0);
    EXPECT_EQ(map.GetColor(0), RGB(4, 5, 6));
    // Only two entries remain, so index 2 is now out of range and throws, unlike a read.
    ExpectGifError([&] { map.Delete(2); }, sBadColorIndex);
    ExpectGifError([&] { map.SetColor(-1, 0); }, sBadColorIndex);
    // Capacity rounds up to a power of two: 17 gives 32, 300 is capped at 256, and 5 gives the
    // minimum of 16.
    map.SetCapacity(17);
    EXPECT_EQ(map.Capacity(), 32);
    map.SetCapacity(300);
    EXPECT_EQ(map.Capacity(), 256);
    map.Clear();
    map.SetCapacity(5);
    EXPECT_EQ(map.Capacity(), 16);
    // Reading from an empty map throws, instead of falling back to entry 0.
    ExpectGifError([&] { map.GetColor(0); }, sEmptyColorMap);
    for (int i = 0; i < 256; ++i) map.Add(RGB(uint8_t(i), 0, 0));
    // A 257th colour is refused.
    ExpectGifError([&] { map.Add(0); }, sTooManyColors);
    EXPECT_EQ(map.GetBitsPerPixel(), 8);
    EXPECT_EQ(TGIFColorMap::RGB2Color(TGIFColorMap::Color2RGB(0x00123456)), 0x00123456u);
}

TEST(GifColorMap, OptimizeReordersByUsage) {
    TGIFImage image;
    // Entries 2 used 5 times, 0 three times, 3 once, 1 never.
    TGIFSubImage& frame = test::AddFrame(image, 9, 1, {2, 0, 2, 3, 2, 0, 2, 0, 2}, 4);
    auto gce = std::make_unique<TGIFGraphicControlExtension>(frame);
    gce->SetTransparent(true);
    // Written straight into the record, so the index is set without going through a colour lookup.
    gce->Rec().TransparentColorIndex = 3;
    frame.Extensions().Add(std::move(gce));
    const TGIFColor c0 = frame.ColorMap().Entry(0), c2 = frame.ColorMap().Entry(2), c3 = frame.ColorMap().Entry(3);
    // By usage, the old entries 2, 0, 3 become 0, 1, 2. Entry 1 is never used and is dropped. The
    // pixels are rewritten through this mapping.
    EXPECT_TRUE(frame.ColorMap().Optimize());
    EXPECT_EQ(Bytes(frame.PixelData(), frame.PixelData() + 9), (Bytes{0, 1, 0, 2, 0, 1, 0, 1, 0}));
    EXPECT_EQ(frame.ColorMap().EntryCount(), 3);
    EXPECT_TRUE(frame.ColorMap().UsageSorted());
    EXPECT_EQ(frame.ColorMap().Entry(0), c2);
    EXPECT_EQ(frame.ColorMap().Entry(1), c0);
    EXPECT_EQ(frame.ColorMap().Entry(2), c3);
    // The transparent index follows its colour from 3 to 2.
    EXPECT_EQ(frame.ControlExtension()->GetTransparentColorIndex(), 2);
    EXPECT_EQ(frame.GetVersion(), TGIFVersion::gv89a);

    // Already in descending order: only the sorted flag changes.
    TGIFImage sortedImage;
    TGIFSubImage& sorted = test::AddFrame(sortedImage, 6, 1, {0, 0, 0, 1, 1, 2}, 3);
    // The counts are 3, 2, 1, already descending, so Optimize still returns true and the pixels
    // are unchanged.
    EXPECT_TRUE(sorted.ColorMap().Optimize());
    EXPECT_TRUE(sorted.ColorMap().UsageSorted());
    EXPECT_EQ(Bytes(sorted.PixelData(), sorted.PixelData() + 6), (Bytes{0, 0, 0, 1, 1, 2}));
    EXPECT_EQ(sorted.ColorMap().IndexOf(sorted.ColorMap().GetColor(1)), 1);
}

TEST(GifColorMap, GlobalOptimizeMovesTheBackgroundIndex) {
    TGIFImage image;
    // The entries are (0,0,0), (10,0,0) and (20,0,0), and the background is entry 2.
    for (int i = 0; i < 3; ++i) image.GlobalColorMap().Add(RGB(uint8_t(10 * i), 0, 0));
    image.SetBackgroundColorIndex(2);
    EXPECT_FALSE(image.GlobalColorMap().Optimize()) << "no frames";
    // Entry 2 is used twice, so global optimization moves it to position 0, and the background
    // index follows it there.
    test::AddFrame(image, 4, 1, {2, 2, 1, 0}, 0);
    EXPECT_TRUE(image.GlobalColorMap().Optimize());
    EXPECT_EQ(image.GetBackgroundColorIndex(), 0);
    EXPECT_EQ(image.GetBackgroundColor(), RGB(20, 0, 0));
}

TEST(GifImage, BackgroundIndexAndClear) {
    TGIFImage image;
    Warnings warnings(image);
    // With an empty global table, the index is stored without a range check.
    image.SetBackgroundColorIndex(200);
    EXPECT_EQ(image.GetBackgroundColorIndex(), 200);
    image.SetAspectRatio(49);
    test::AddFrame(image, 2, 2, {}, 2);
    // Clear drops the frames and the screen size but keeps the background index and the aspect
    // ratio.
    image.Clear();
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.GetBackgroundColorIndex(), 200);
    EXPECT_EQ(image.GetAspectRatio(), 49);
    for (int i = 0; i < 16; ++i) image.GlobalColorMap().Add(RGB(uint8_t(i), 0, 0));
    // Now there are 16 entries, so 200 is out of range: it becomes 0 and one warning is raised.
    image.SetBackgroundColorIndex(200);
    EXPECT_EQ(image.GetBackgroundColorIndex(), 0);
    EXPECT_EQ(warnings.list, std::vector<std::string>{sBadColorIndex});
}

TEST(GifImage, SettingsAndDefaults) {
    TGIFImage image;
    EXPECT_EQ(image.DrawOptions.Bits(), 0x060F);
    EXPECT_EQ(image.ColorReduction, TColorReduction::rmNetscape);
    EXPECT_EQ(image.ReductionBits(), 8);
    EXPECT_EQ(image.Compression, TGIFCompression::gcLZW);
    EXPECT_EQ(image.PaintBackgroundColor, 0x1FFFFFFFu);
    EXPECT_FALSE(image.GetDoDither()) << "no palette display";
    image.DrawOptions = {TGIFDrawOption::goDither};
    EXPECT_TRUE(image.GetDoDither());
    // The animation speed is clamped to the range 0 to 1000.
    image.SetAnimationSpeed(-5);
    EXPECT_EQ(image.AnimationSpeed(), 0);
    image.SetAnimationSpeed(5000);
    EXPECT_EQ(image.AnimationSpeed(), 1000);
    // 2 bits are rejected and 3 are accepted.
    ExpectGifError([&] { image.SetReductionBits(2); }, sInvalidBitSize);
    image.SetReductionBits(3);
    EXPECT_EQ(image.ReductionBits(), 3);
    EXPECT_EQ(image.GetVersion(), TGIFVersion::gvUnknown);
}

TEST(GifImage, Versions) {
    TGIFImage image;
    TGIFSubImage& plain = test::AddFrame(image, 1, 1, {0}, 2);
    EXPECT_EQ(plain.GetVersion(), TGIFVersion::gv87a);
    EXPECT_EQ(image.GetVersion(), TGIFVersion::gv87a);
    // Setting the aspect ratio does not change the reported version.
    image.SetAspectRatio(1);
    EXPECT_EQ(image.GetVersion(), TGIFVersion::gv87a) << "the header is not consulted";
    TGIFSubImage& commented = test::AddFrame(image, 1, 1, {0}, 2);
    // A comment extension makes the frame 89a, and one 89a frame is enough for the whole image to
    // report 89a.
    commented.Extensions().Add(std::make_unique<TGIFCommentExtension>(commented));
    EXPECT_EQ(commented.GetVersion(), TGIFVersion::gv89a);
    EXPECT_EQ(image.GetVersion(), TGIFVersion::gv89a);
}

TEST(GifSubImage, BoundsGrowTheScreenWithWarnings) {
    TGIFImage image;
    Warnings warnings(image);
    TGIFSubImage& first = test::AddFrame(image, 4, 3, {}, 2);
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_EQ(warnings.list, std::vector<std::string>{}) << "an empty image grows silently";
    // The pixel buffer is reallocated to 3*6 = 18 bytes. Height 6 is beyond the 3-row screen, so
    // warnings are raised in the order shown.
    first.SetBounds(3, 6);
    EXPECT_EQ(first.PixelDataSize(), 18u) << "width alone reallocates";
    EXPECT_EQ(warnings.list, (std::vector<std::string>{sBadWidth, sScreenSizeExceeded}));
    warnings.list.clear();
    // Left 1 plus width 6 reaches 7, so the screen width grows to 7.
    first.DoSetBounds(1, 1, 6, 3);
    EXPECT_EQ(warnings.list, (std::vector<std::string>{sBadWidth, sBadHeight, sScreenSizeExceeded}));
    EXPECT_EQ(image.Width(), 7);
    // The screen cannot shrink below the frame's right edge at 7.
    ExpectGifError([&] { image.SetWidth(6); }, sBadWidth);
    image.SetWidth(7);
    // x=6 is outside a width of 6, and row 3 is outside a height of 3.
    ExpectGifError([&] { first.GetPixel(6, 0); }, sBadPixelCoordinates);
    ExpectGifError([&] { first.GetScanline(3); }, sBadPixelCoordinates);
    ExpectGifError([&] { first.DoSetBounds(0, 0, 70000, 1); }, sBadDimension);
}

TEST(GifSubImage, ActiveColorMapAndTransparency) {
    TGIFImage image;
    TGIFSubImage& frame = test::AddFrame(image, 1, 1, {0}, 0);
    // With both tables empty, the frame uses its own table.
    EXPECT_EQ(&frame.ActiveColorMap(), &frame.ColorMap());
    image.GlobalColorMap().Add(RGB(9, 9, 9));
    // An empty local table defers to a non-empty global one. Once the local table has entries, it
    // wins again.
    EXPECT_EQ(&frame.ActiveColorMap(), &image.GlobalColorMap());
    frame.ColorMap().Add(RGB(1, 1, 1));
    EXPECT_EQ(&frame.ActiveColorMap(), &frame.ColorMap());

    auto owned = std::make_unique<TGIFGraphicControlExtension>(frame);
    TGIFGraphicControlExtension* gce = owned.get();
    frame.Extensions().Add(std::move(owned));
    EXPECT_EQ(frame.ControlExtension(), gce);
    gce->SetTransparent(true);
    EXPECT_TRUE(frame.TransparentFlag());
    EXPECT_TRUE(image.GetIsTransparent());
    gce->SetTransparentColor(RGB(5, 5, 5));
    // (5,5,5) is not in the one-entry local table, and its index comes out as 1.
    EXPECT_EQ(gce->GetTransparentColorIndex(), 1);
    gce->SetDisposal(TDisposalMethod::dmPrevious);
    // Disposal 3 is stored in bits 2 to 4 (0x0C), plus bit 0 as the transparent flag, giving 0x0D.
    EXPECT_EQ(gce->Rec().PackedFields, 0x0D);
    frame.Extensions().Delete(0);
    // Removing the extension also removes the frame's transparency.
    EXPECT_EQ(frame.ControlExtension(), nullptr);
    EXPECT_FALSE(frame.TransparentFlag());
}

TEST(GifRegistries, LaterRegistrationsWin) {
    TGIFImage image;
    TGIFSubImage frame(image);
    struct TMyLoop : TGIFAppExtNSLoop {
        using TGIFAppExtNSLoop::TGIFAppExtNSLoop;
    };
    static const TGIFExtensionClass myLoop{"TMyLoop", [](TGIFSubImage& f) -> std::unique_ptr<TGIFExtension> {
                                               return std::make_unique<TMyLoop>(f);
                                           },
                                           TGIFExtension::SameClass};
    // The stream starts at the extension label byte, followed by the 11-byte application
    // identifier and a loop sub-block.
    const Bytes loop = {0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    TMemoryStream stream(loop);
    EXPECT_EQ(TGIFExtension::FindExtension(stream), &TGIFAppExtNSLoop::Class());
    // FindExtension only peeks: it leaves the position at 0, so the same stream can be searched
    // again below.
    EXPECT_EQ(stream.Position(), 0);
    // Registering the same identifier again replaces the earlier class.
    TGIFApplicationExtension::RegisterExtension(MakeApplicationRec("NETSCAPE", "2.0"), myLoop);
    EXPECT_EQ(TGIFExtension::FindExtension(stream), &myLoop);
    const Bytes comment = {0xFE, 0};
    TMemoryStream commentStream(comment);
    EXPECT_EQ(TGIFExtension::FindExtension(commentStream), &TGIFCommentExtension::Class());
    // The label registry is replaced in the same way, here mapping comment label 0xFE to the text
    // class.
    TGIFExtension::RegisterExtension(0xFE, TGIFTextExtension::Class());
    EXPECT_EQ(TGIFExtension::FindExtension(commentStream), &TGIFTextExtension::Class());
    // Undo for the other tests of this program.
    TGIFExtension::RegisterExtension(0xFE, TGIFCommentExtension::Class());
    TGIFApplicationExtension::RegisterExtension(MakeApplicationRec("NETSCAPE", "2.0"), TGIFAppExtNSLoop::Class());
}

} // namespace
} // namespace vermaline

namespace vermaline {
namespace {

TEST(GifColorMap, ImportsExportAndAssign) {
    TGIFImage image;
    TGIFColorMap& map = image.GlobalColorMap();
    // Each entry is four bytes in blue, green, red, reserved order, so entry 1 is RGB(10,20,30),
    // and the reserved 99 is ignored.
    const uint8_t quads[] = {3, 2, 1, 0, 30, 20, 10, 99};
    map.ImportColorTable(quads, 2);
    EXPECT_EQ(map.EntryCount(), 2);
    EXPECT_EQ(map.GetColor(1), RGB(10, 20, 30));
    const HPALETTE palette = map.ExportPalette();
    ASSERT_EQ(GetPaletteEntryCount(palette), 2u);
    // Exported entries carry the PC_NOCOLLAPSE flag.
    EXPECT_EQ(palette->palPalEntry[0], (TPaletteEntry{1, 2, 3, PC_NOCOLLAPSE}));
    TGIFSubImage frame(image);
    frame.ColorMap().ImportPalette(palette);
    EXPECT_EQ(frame.ColorMap().GetColor(0), RGB(1, 2, 3));
    const TGIFColor entries[] = {{5, 6, 7}};
    // Importing a colour map replaces the previous entries instead of appending to them.
    frame.ColorMap().ImportColorMap(entries, 1);
    EXPECT_EQ(frame.ColorMap().EntryCount(), 1);
    map.Assign(frame.ColorMap());
    EXPECT_EQ(map.EntryCount(), 1);
    EXPECT_EQ(map.GetColor(0), RGB(5, 6, 7));
    EXPECT_EQ(TGIFColorMap::RGB2Color(map.Entry(0)), RGB(5, 6, 7));
    // A null palette clears the map, and an empty map exports null.
    map.ImportPalette(nullptr);
    EXPECT_EQ(map.EntryCount(), 0);
    EXPECT_EQ(map.ExportPalette(), nullptr);
}

TEST(GifList, OwnsAndReordersItems) {
    TGIFImage image;
    TGIFImageList& list = image.Images();
    std::vector<TGIFSubImage*> frames;
    for (int i = 0; i < 3; ++i) {
        auto frame = std::make_unique<TGIFSubImage>(image);
        frames.push_back(frame.get());
        list.Add(std::move(frame));
    }
    list.Exchange(0, 2);
    EXPECT_EQ(list.Frames(), (std::vector<TGIFSubImage*>{frames[2], frames[1], frames[0]}));
    // Move takes the item out of position 0 and inserts it at 2, so [2,1,0] becomes [1,0,2].
    list.Move(0, 2);
    EXPECT_EQ(list.Frames(), (std::vector<TGIFSubImage*>{frames[1], frames[0], frames[2]}));
    // Remove hands ownership back to the caller, and the item is no longer found in the list.
    std::unique_ptr<TGIFItem> taken = list.Remove(frames[0]);
    EXPECT_EQ(taken.get(), frames[0]);
    EXPECT_EQ(list.IndexOf(frames[0]), -1);
    // Putting the removed frame back at position 0 restores the original order [0,1,2].
    list.Insert(0, std::move(taken));
    EXPECT_EQ(list.First(), frames[0]);
    EXPECT_EQ(list.Last(), frames[2]);
    list.Delete(1);
    EXPECT_EQ(list.Frames(), (std::vector<TGIFSubImage*>{frames[0], frames[2]}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
} // namespace vermaline
