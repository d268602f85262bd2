// Whole-image operations: merging colour tables, Pack, the logical screen setters, the graphic's
// data and the clipboard.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/system/clipboard.h"
#include "platform/system/stream.h"
#include "gif/gif_application_extensions.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_module.h"
#include "tests/gif/gif_ops_support.h"

namespace vermaline {
namespace {

using test::Bytes;

using test::AddControl;
using test::AddFrame;
using test::Colors;
using test::kBlue;
using test::kGreen;
using test::kRed;

// Two local tables merge into one global table sorted by how often each colour is used. Green is
// used 3 + 2 = 5 times, red 2 and blue 1, so the order is green, red, blue. Each frame's pixels
// are then rewritten to the new indices: in frame a, red becomes 1 and green becomes 0.
TEST(OptimizeColorMap, TwoLocalTablesBecomeOneGlobalTableOrderedByUsage) {
    TGIFImage image;
    TGIFSubImage& a = AddFrame(image, 0, 0, 5, 1, {kRed, kGreen}, {0, 1, 1, 0, 1});  // red 2, green 3
    TGIFSubImage& b = AddFrame(image, 0, 0, 3, 1, {kGreen, kBlue}, {0, 1, 0});        // green 2, blue 1
    // The colours as shown before the merge; after the call they must be the same, so only the
    // indices change.
    const std::vector<TColor> shownA = Colors(a), shownB = Colors(b);
    image.OptimizeColorMap();

    const TGIFColorMap& global = image.GlobalColorMap();
    ASSERT_EQ(global.EntryCount(), 3);
    EXPECT_EQ(global.GetColor(0), kGreen);
    EXPECT_EQ(global.GetColor(1), kRed);
    EXPECT_EQ(global.GetColor(2), kBlue);
    EXPECT_TRUE(global.UsageSorted());
    EXPECT_EQ(a.ColorMap().EntryCount(), 0);
    EXPECT_EQ(b.ColorMap().EntryCount(), 0);
    EXPECT_EQ(Bytes(a.PixelData(), a.PixelData() + 5), (Bytes{1, 0, 0, 1, 0}));
    EXPECT_EQ(Bytes(b.PixelData(), b.PixelData() + 3), (Bytes{0, 2, 0}));
    EXPECT_EQ(Colors(a), shownA);
    EXPECT_EQ(Colors(b), shownB);
}

// 400 distinct colours over two frames, colour i used 400 - i times.
TColor Colour400(int i) { return RGB(uint8_t(i % 200), uint8_t(i / 200 * 100 + 7), uint8_t(i * 37 % 256)); }
// Closeness of two colours is measured by the gap between their R+G+B sums, not by distance in RGB
// space.
int Sum(TColor c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }

// Colour i is used 400 - i times, so ordering by use is the same as ordering by i. Only 256
// colours fit in the table. Any colour beyond that must map to the kept colour whose sum is
// closest to its own.
TEST(OptimizeColorMap, FourHundredColoursKeepTheMostUsedAndMapTheRestByClosestSum) {
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "with transparent pixels" : "opaque");
        TGIFImage image;
        // For each frame and each pixel, the colour number it was drawn with, or -1 for a
        // transparent pixel.
        std::vector<std::vector<int>> colourOf(2);
        for (int f = 0; f < 2; ++f) {
            std::vector<TColor> table;
            Bytes pixels;
            for (int k = 0; k < 200; ++k) {
                const int i = f * 200 + k;
                table.push_back(Colour400(i));
                for (int n = 0; n < 400 - i; ++n) {
                    pixels.push_back(uint8_t(k));
                    colourOf[f].push_back(i);
                }
            }
            // Index 200 is added to frame 1's table only. Its five pixels carry no colour number,
            // since they must stay transparent.
            if (transparent && f == 1) {
                table.push_back(RGB(1, 2, 3));  // index 200, the transparent one
                for (int n = 0; n < 5; ++n) {
                    pixels.push_back(200);
                    colourOf[f].push_back(-1);
                }
            }
            TGIFSubImage& frame = AddFrame(image, 0, 0, int(pixels.size()), 1, table, pixels);
            if (transparent && f == 1) {
                AddControl(frame).SetTransparentColorIndex(200);
                frame.ControlExtension()->SetTransparent(true);
            }
        }
        image.OptimizeColorMap();

        // A transparent frame reserves one global entry for transparency, which leaves 255 entries
        // for real colours.
        const int kept = transparent ? 255 : 256;
        const TGIFColorMap& global = image.GlobalColorMap();
        ASSERT_EQ(global.EntryCount(), 256);
        for (int i = 0; i < kept; ++i) ASSERT_EQ(global.GetColor(i), Colour400(i)) << "kept in order of use, entry " << i;
        if (transparent) {
            // The reserved entry is appended as black, and frame 1's transparent index is moved to
            // point at it.
            EXPECT_EQ(global.GetColor(255), clBlack);
            EXPECT_EQ(image.Images().Image(1)->ControlExtension()->GetTransparentColorIndex(), 255);
        }
        for (int f = 0; f < 2; ++f) {
            const TGIFSubImage& frame = *image.Images().Image(f);
            for (size_t k = 0; k < colourOf[f].size(); ++k) {
                const int i = colourOf[f][k];
                const uint8_t p = frame.PixelData()[k];
                if (i < 0) {
                    // Transparent pixels must land on the reserved entry and never on a near
                    // colour.
                    ASSERT_EQ(p, 255);
                    continue;
                }
                int expected = i;
                if (i >= kept) {
                    expected = 0;
                    // The search starts at 765, the largest possible gap between two sums of three
                    // bytes. The strict < keeps the lowest index when gaps tie, and index 0 is the
                    // fallback.
                    int best = 765;
                    for (int j = 0; j < kept; ++j)
                        if (std::abs(Sum(Colour400(j)) - Sum(Colour400(i))) < best) {
                            best = std::abs(Sum(Colour400(j)) - Sum(Colour400(i)));
                            expected = j;
                        }
                }
                ASSERT_EQ(p, expected) << "colour " << i;
            }
        }
    }
}

// Blue appears in the global table and in two local tables, and becomes one entry with 2 + 3 + 1
// uses. Red is unused and is dropped. Green counts only through frame b, because in frame c green
// is the transparent index.
TEST(OptimizeColorMap, EqualColoursOfDifferentTablesAndUnusedEntries) {
    TGIFImage image;
    image.GlobalColorMap().Add(kBlue);
    image.GlobalColorMap().Add(kRed);                                               // unused
    TGIFSubImage& a = AddFrame(image, 0, 0, 2, 1, {}, {0, 0});                       // global: blue 2
    TGIFSubImage& b = AddFrame(image, 0, 0, 4, 1, {kGreen, kBlue}, {1, 1, 1, 0});    // blue 3, green 1
    TGIFSubImage& c = AddFrame(image, 0, 0, 2, 1, {kBlue, kGreen}, {2, 1});          // 2 is beyond the table
    AddControl(c).SetTransparentColorIndex(1);
    c.ControlExtension()->SetTransparent(true);
    // c's transparent index 1 (green) is used, so c keeps its transparency; pixel 2 becomes 0.
    std::vector<std::string> warnings;
    // Collects every message the optimiser raises. Exactly one is expected: the invalid colour
    // from c's out-of-table pixel.
    image.WarningHandler = [&](const TGIFPersistent&, TGIFSeverity, const std::string& m) { warnings.push_back(m); };
    image.OptimizeColorMap();
    EXPECT_EQ(warnings, std::vector<std::string>{sInvalidColor});
    const TGIFColorMap& global = image.GlobalColorMap();
    ASSERT_EQ(global.EntryCount(), 3) << "blue (6 uses), green, and the transparent entry";
    EXPECT_EQ(global.GetColor(0), kBlue);
    EXPECT_EQ(global.GetColor(1), kGreen);
    EXPECT_EQ(global.GetColor(2), clBlack);
    EXPECT_EQ(Bytes(a.PixelData(), a.PixelData() + 2), (Bytes{0, 0}));
    EXPECT_EQ(Bytes(b.PixelData(), b.PixelData() + 4), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(Bytes(c.PixelData(), c.PixelData() + 2), (Bytes{0, 2}));
    // c's transparent index now points at the appended black entry, not at green.
    EXPECT_EQ(c.ControlExtension()->GetTransparentColorIndex(), 2);
}

// The transparent index 2 is never used by any pixel. The frame therefore loses its transparency,
// and no global entry is reserved for it. Blue is also unused and is dropped, which leaves two
// entries.
TEST(OptimizeColorMap, ATransparentFrameWithoutTransparentPixelsLosesItsTransparency) {
    TGIFImage image;
    TGIFSubImage& frame = AddFrame(image, 0, 0, 3, 1, {kRed, kGreen, kBlue}, {0, 1, 0});
    AddControl(frame).SetTransparentColorIndex(2);
    frame.ControlExtension()->SetTransparent(true);
    image.OptimizeColorMap();
    EXPECT_FALSE(frame.TransparentFlag());
    EXPECT_FALSE(frame.ControlExtension()->GetTransparent());
    EXPECT_EQ(image.GlobalColorMap().EntryCount(), 2) << "no entry for transparency";
}

TEST(Pack, ASingleFramesLocalTableBecomesTheGlobalTable) {
    TGIFImage image;
    TGIFSubImage& frame = AddFrame(image, 0, 0, 2, 2, {kRed, kGreen}, {0, 1, 1, 0});
    image.Pack();
    EXPECT_EQ(image.GlobalColorMap().EntryCount(), 2);
    EXPECT_EQ(image.GlobalColorMap().GetColor(1), kGreen);
    EXPECT_EQ(frame.ColorMap().EntryCount(), 0);
    TMemoryStream stream;
    image.SaveToStream(stream);
    const Bytes bytes = stream.Bytes();
    // Byte 10 is the packed field of the logical screen descriptor, after the 6-byte header. Bit
    // 0x80 there is the global colour table flag.
    EXPECT_TRUE(bytes[10] & 0x80) << "the file has a global table";
    // The 6-byte header and 7-byte screen descriptor come first, then 2 × 3 bytes of colours. The
    // image separator 0x2C follows at once, and byte 9 of that descriptor holds the local table
    // flag.
    const size_t descriptor = 13 + 6;  // after the two-entry global table
    ASSERT_EQ(bytes[descriptor], 0x2C);
    EXPECT_FALSE(bytes[descriptor + 9] & 0x80) << "and no local one";

    TGIFImage two;
    AddFrame(two, 0, 0, 1, 1, {kRed}, {0});
    AddFrame(two, 0, 0, 1, 1, {kGreen}, {0});
    two.Pack();
    // The two frames' tables differ, so Pack leaves both local and the global table empty.
    EXPECT_EQ(two.GlobalColorMap().EntryCount(), 0) << "only a single frame's table moves";
}

TEST(Pack, NewDrawOptionsPackTheImageAndNotify) {
    TGIFImage image;
    AddFrame(image, 0, 0, 2, 1, {kRed, kGreen}, {0, 1});
    int changes = 0;
    image.OnChange = [&](TGraphic&) { ++changes; };
    // Setting options equal to the current ones must neither pack the image nor fire OnChange.
    image.SetDrawOptions(image.DrawOptions);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(image.GlobalColorMap().EntryCount(), 0) << "equal options change nothing";
    image.SetDrawOptions({TGIFDrawOption::goTransparent});
    EXPECT_EQ(image.DrawOptions, TGIFDrawOptions{TGIFDrawOption::goTransparent});
    EXPECT_EQ(image.GlobalColorMap().EntryCount(), 2);
    EXPECT_GE(changes, 1);
}

TEST(LogicalScreen, SettersRefuseToCutOffAFrame) {
    struct Case {
        bool width;
        int value;
        const char* error;
    };
    // The frame spans x 2..7 and y 1..5. A width below 7 or a height below 5 would cut it off and
    // must throw. 7, 20 and 5 are accepted.
    for (const Case& c : {Case{true, 6, sBadWidth}, Case{true, 7, nullptr}, Case{true, 20, nullptr},
                          Case{false, 4, sBadHeight}, Case{false, 5, nullptr}}) {
        TGIFImage image;
        AddFrame(image, 2, 1, 5, 4, {kRed}, Bytes(20, 0));  // right edge 7, bottom edge 5
        int changes = 0;
        image.OnChange = [&](TGraphic&) { ++changes; };
        const int before = c.width ? image.Width() : image.Height();
        auto set = [&] { c.width ? image.SetWidth(c.value) : image.SetHeight(c.value); };
        if (c.error) {
            try {
                set();
                ADD_FAILURE() << "no error for " << c.value;
            } catch (const GIFException& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
            // A refused setter leaves the dimension untouched.
            EXPECT_EQ(c.width ? image.Width() : image.Height(), before);
        } else {
            set();
            EXPECT_EQ(c.width ? image.Width() : image.Height(), c.value);
            // OnChange fires once, and only if the value really changed.
            EXPECT_EQ(changes, c.value == before ? 0 : 1);
        }
    }
}

TEST(WriteData, OptimisesFirstOnlyWhenAsked) {
    for (const bool optimize : {false, true}) {
        TGIFImage image;
        TGIFSubImage& frame = AddFrame(image, 0, 0, 2, 1, {kRed, kGreen}, {0, 1});
        auto comment = std::make_unique<TGIFCommentExtension>(frame);
        comment->TextLines = {"un commentaire"};
        frame.Extensions().Add(std::move(comment));
        // A global flag: when set, WriteData optimises the image first, which drops the comment
        // extension. It is reset right after the write so it does not carry over into later tests.
        GIFImageOptimizeOnStream = optimize;
        TMemoryStream stream;
        image.WriteData(stream);
        GIFImageOptimizeOnStream = false;
        const Bytes bytes = stream.Bytes();
        // The - 1 leaves out the string literal's terminating null, so only the text itself is
        // searched for.
        const bool hasComment = std::search(bytes.begin(), bytes.end(), std::begin("un commentaire"),
                                            std::end("un commentaire") - 1) != bytes.end();
        EXPECT_EQ(hasComment, !optimize);
        stream.SetPosition(0);
        TGIFImage back;
        back.LoadFromStream(stream);
        // With or without optimisation, the written data loads back with the same colours.
        EXPECT_EQ(Colors(*back.Images().Image(0)), (std::vector<TColor>{kRed, kGreen}));
    }
}

class Clipboards : public ::testing::Test {
protected:
    // Each test starts from the module set up and an empty clipboard, so data left by other tests
    // cannot be read.
    void SetUp() override {
        InitializeGIFModule();
        Clipboard().Clear();
    }
};

// An image with no frames neither overwrites the bitmap already on the clipboard nor offers GIF
// data.
TEST_F(Clipboards, AnImageWithoutFramesLeavesTheClipboardAlone) {
    Clipboard().SetData(CF_BITMAP, {1, 2, 3});
    TGIFImage image;
    image.SaveToClipboard(Clipboard());
    EXPECT_EQ(Clipboard().GetData(CF_BITMAP), (Bytes{1, 2, 3}));
    EXPECT_FALSE(Clipboard().HasFormat(CF_GIF));
    EXPECT_TRUE(image.SaveToClipboardFormat(CF_GIF).empty());
}

TEST_F(Clipboards, TheImageTravelsAsAGIFFileAndAsABitmap) {
    TGIFImage image;
    AddFrame(image, 0, 0, 3, 2, {kRed, kGreen, kBlue}, {0, 1, 2, 2, 1, 0});
    image.SaveToClipboard(Clipboard());
    ASSERT_TRUE(Clipboard().HasFormat(CF_GIF));
    const Bytes gif = Clipboard().GetData(CF_GIF);
    // The GIF format carries a whole file, which starts with the "GIF" signature.
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 3), "GIF");

    TGIFImage pasted;
    pasted.LoadFromClipboardFormat(CF_GIF, {});  // from the clipboard itself
    ASSERT_EQ(pasted.Images().Count(), 1);
    EXPECT_EQ(Colors(*pasted.Images().Image(0)), Colors(*image.Images().Image(0)));

    ASSERT_TRUE(Clipboard().HasFormat(CF_BITMAP));
    TBitmap bitmap;
    TMemoryStream stream(Clipboard().GetData(CF_BITMAP));
    bitmap.LoadFromStream(stream);
    ASSERT_EQ(bitmap.Width(), 3);
    // The bitmap copy keeps the pixel layout: (2, 0) is index 2, blue, and (1, 1) is index 1,
    // green.
    EXPECT_EQ(bitmap.GetPixel(2, 0), kBlue);
    EXPECT_EQ(bitmap.GetPixel(1, 1), kGreen);

    TGIFImage fromBitmap;
    fromBitmap.LoadFromClipboardFormat(CF_BITMAP, Clipboard().GetData(CF_BITMAP));
    ASSERT_EQ(fromBitmap.Images().Count(), 1);
    EXPECT_EQ(Colors(*fromBitmap.Images().Image(0)), Colors(*image.Images().Image(0)));

    // A format that is neither GIF nor bitmap is refused with an exception.
    EXPECT_THROW(fromBitmap.LoadFromClipboardFormat(RegisterClipboardFormat("Autre chose"), {1}), GIFException);
}

} // namespace
} // namespace vermaline
