// Bitmaps imported into frames: colour tables, indices, transparency masks, and the file the
// application's GIF output writes.
#include <gtest/gtest.h>

#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "readers/icon.h"
#include "readers/metafile/metafile.h"
#include "readers/metafile/metafile_canvas.h"
#include "platform/image/picture.h"
#include "platform/system/stream.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_import.h"
#include "gif/gif_messages.h"
#include "tests/gif/gif_test_support.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using test::Bytes;

// Writes the whole image through SaveToStream into a memory stream and returns the bytes, so tests
// can compare complete files or look at single header bytes.
Bytes Save(TGIFImage& image) {
    TMemoryStream stream;
    image.SaveToStream(stream);
    return stream.Bytes();
}

// A true-colour bitmap whose pixels lie on the web palette's levels (multiples of 51), so the
// nearest colour of each is exact: entry r*36 + g*6 + b of the cube.
TEST(GifImport, TrueColourBitmapWithTheDefaultsGivesTheSingleFrameOutput) {
    const int width = 5, height = 3;
    TBitmap bitmap(width, height);
    Bytes expected;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each channel is a level from 0 to 5. For example, x=2 and y=1 give r=3, g=5, b=2,
            // which is pixel RGB(153,255,102) and expected index 3*36+5*6+2 = 140.
            const int r = (x + y) % 6, g = (2 * x + y) % 6, b = (x * y) % 6;
            bitmap.SetPixel(x, y, RGB(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)));
            expected.push_back(uint8_t(r * 36 + g * 6 + b));
        }
    TGIFImage image;
    // Set before Assign so the imported image keeps it; the saved logical screen descriptor
    // carries 44 as its background byte.
    image.SetBackgroundColorIndex(44);
    image.Assign(bitmap);
    // Assign reads the bitmap without converting it, so the default device format survives the
    // import.
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pfDevice) << "the caller's bitmap is left as it was";
    ASSERT_EQ(image.Images().Count(), 1);
    const TGIFSubImage& frame = *image.Images().Image(0);
    EXPECT_EQ(Bytes(frame.PixelData(), frame.PixelData() + frame.PixelDataSize()), expected);

    const Bytes saved = Save(image);
    // The 23 bytes are the 6-byte signature, the 7-byte screen descriptor and the 10-byte image
    // descriptor. A 256-entry local table of 768 bytes must follow them.
    ASSERT_GT(saved.size(), 23u + 768);
    // Screen packed byte 0x77 has no global-table flag and a colour resolution of 7. Frame packed
    // byte 0x87 sets the local-table flag with size field 7, that is 2^(7+1) = 256 entries. Both
    // sides are stored little-endian.
    EXPECT_EQ(test::Hex(Bytes(saved.begin(), saved.begin() + 23)),
              test::Hex({'G', 'I', 'F', '8', '7', 'a', width, 0, height, 0, 0x77, 44, 0, 0x2C, 0, 0, 0, 0, width, 0,
                         height, 0, 0x87}));
    // 216 cube colours, red slowest, then 40 black entries.
    Bytes table;
    // The index is split back into levels: i/36 is red, i/6%6 is green, i%6 is blue. For example,
    // i=140 gives 3, 5, 2, which is (153,255,102) and matches the pixel example above.
    for (int i = 0; i < 256; ++i) {
        if (i < 216)
            table.insert(table.end(), {uint8_t(i / 36 * 51), uint8_t(i / 6 % 6 * 51), uint8_t(i % 6 * 51)});
        else
            table.insert(table.end(), {0, 0, 0});
    }
    EXPECT_EQ(Bytes(saved.begin() + 23, saved.begin() + 23 + 768), table);
    // The LZW minimum code size follows the table; here it is 8, matching the 256-entry table.
    EXPECT_EQ(saved[23 + 768], 8) << "minimum code size";
    // Every saved file must end with the 0x3B trailer byte.
    EXPECT_EQ(saved.back(), 0x3B);
}

// Copies the frame's index buffer, which holds one byte per pixel, so whole frames can be compared
// with EXPECT_EQ.
Bytes Pixels(const TGIFSubImage& frame) { return Bytes(frame.PixelData(), frame.PixelData() + frame.PixelDataSize()); }

// Reads the colour map entry by entry through GetColor, keeping table order.
std::vector<TColor> Table(const TGIFColorMap& map) {
    std::vector<TColor> colors;
    for (int i = 0; i < map.EntryCount(); ++i) colors.push_back(map.GetColor(i));
    return colors;
}

// An indexed bitmap with the given palette and packed rows (each padded by the bitmap).
std::unique_ptr<TBitmap> Indexed(TPixelFormat format, int width, const std::vector<TPaletteEntry>& palette,
                                 const std::vector<Bytes>& rows) {
    // The height is the number of rows given. Each row is copied to the start of its scan line, so
    // it must already be packed for the format; the padding beyond it is left as the bitmap made
    // it.
    auto bitmap = std::make_unique<TBitmap>(width, int(rows.size()), format);
    bitmap->SetPaletteEntries(palette);
    for (size_t y = 0; y < rows.size(); ++y) std::copy(rows[y].begin(), rows[y].end(), bitmap->ScanLine(int(y)));
    return bitmap;
}

TEST(GifImport, EightBitBitmapKeepsItsTableAndIndices) {
    std::vector<TPaletteEntry> palette(256);
    // Entry i has red i, so all 256 colours are distinct and any reordering of the table would
    // show in the loop below.
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0};
    Bytes row(40);
    // i*37+11 wraps modulo 256, which spreads 40 indices over the table. The second row is the
    // first one reversed.
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 37 + 11);
    const std::unique_ptr<TBitmap> owned = Indexed(TPixelFormat::pf8bit, 40, palette, {row, Bytes(row.rbegin(), row.rend())});
    TBitmap& bitmap = *owned;
    // A copy taken before the import, so that any change Assign makes to the source can be
    // detected.
    TBitmap before;
    before.Assign(bitmap);

    TGIFImage image;
    image.Assign(bitmap);
    const TGIFSubImage& frame = *image.Images().Image(0);
    // An 8-bit palette is taken whole, even though only 40 of its entries are used.
    ASSERT_EQ(frame.ColorMap().EntryCount(), 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(frame.ColorMap().GetColor(i), RGB(palette[size_t(i)].peRed, palette[size_t(i)].peGreen, palette[size_t(i)].peBlue));
    Bytes expected = row;
    expected.insert(expected.end(), row.rbegin(), row.rend());
    EXPECT_EQ(Pixels(frame), expected);
    EXPECT_TRUE(bitmap.Equals(before)) << "the source is not changed";
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
    // The source is not transparent, so no graphic control extension is created.
    EXPECT_FALSE(frame.ControlExtension());
}

TEST(GifImport, PackedRowsAndTrueColourWithoutReduction) {
    const std::vector<TPaletteEntry> grey16 = [] {
        std::vector<TPaletteEntry> p(16);
        // Grey level i*17 maps 0..15 onto 0..255, so entry 1 is (17,17,17), as checked below.
        for (int i = 0; i < 16; ++i) p[size_t(i)] = {uint8_t(i * 17), uint8_t(i * 17), uint8_t(i * 17), 0};
        return p;
    }();
    struct Case {
        const char* name;
        std::unique_ptr<TBitmap> bitmap;
        Bytes pixels;
        size_t tableSize;
    };
    std::vector<Case> cases;
    // Four-bit rows hold two pixels per byte, high nibble first, so 0x12,0x34 unpack to 1,2,3,4.
    cases.push_back({"4 bits", Indexed(TPixelFormat::pf4bit, 4, grey16, {{0x12, 0x34}}), {1, 2, 3, 4}, 16});
    // One-bit rows are read most significant bit first: 0xA0 is 10100000, which gives
    // 1,0,1,0,0,0,0,0.
    cases.push_back({"1 bit", Indexed(TPixelFormat::pf1bit, 8, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {{0xA0}}),
                     {1, 0, 1, 0, 0, 0, 0, 0}, 2});
    for (Case& c : cases) {
        TGIFImage image;
        image.Assign(*c.bitmap);
        const TGIFSubImage& frame = *image.Images().Image(0);
        EXPECT_EQ(Pixels(frame), c.pixels) << c.name;
        EXPECT_EQ(size_t(frame.ColorMap().EntryCount()), c.tableSize) << c.name;
        EXPECT_EQ(frame.ColorMap().GetColor(1), c.tableSize == 2 ? clWhite : RGB(17, 17, 17)) << c.name;
    }

    // Without reduction the table is built from the pixels in the order colours first appear,
    // red, green and blue in their places.
    TBitmap two(7, 2, TPixelFormat::pf24bit);
    // (x+y)%2 gives a checkerboard. Row 0 starts with (200,100,50), so that colour becomes entry 0
    // on first sight.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x) two.SetPixel(x, y, (x + y) % 2 ? RGB(10, 20, 30) : RGB(200, 100, 50));
    TGIFImage image;
    image.ColorReduction = TColorReduction::rmNone;
    image.Assign(two);
    const TGIFSubImage& frame = *image.Images().Image(0);
    EXPECT_EQ(Table(frame.ColorMap()), (std::vector<TColor>{RGB(200, 100, 50), RGB(10, 20, 30)}));
    // Row 0 is 0,1,0,1,0,1,0. Row 1 starts with the other colour, 1,0,1,0,1,0,1. Joined, the two
    // rows alternate without a break.
    EXPECT_EQ(Pixels(frame), (Bytes{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
}

TEST(GifImport, RefusedBitmaps) {
    // 300 distinct colours cannot become one table without reduction: the image stays empty.
    TBitmap many(300, 1, TPixelFormat::pf24bit);
    // uint8_t(x) wraps at 256, but x/2 differs for x and x+256, so all 300 colours are distinct.
    for (int x = 0; x < 300; ++x) many.SetPixel(x, 0, RGB(uint8_t(x), uint8_t(x / 2), 7));
    TGIFImage image;
    image.ColorReduction = TColorReduction::rmNone;
    // The failed Assign leaves no partial frame behind.
    EXPECT_EQ(test::ErrorOf([&] { image.Assign(many); }), "Color table overflow");
    EXPECT_EQ(image.Images().Count(), 0);

    // A side above 65535 does not fit a frame descriptor: refused before anything is reduced.
    for (const auto& [w, h] : {std::pair{70000, 1}, std::pair{1, 65536}}) {
        TBitmap wide(w, h, TPixelFormat::pf24bit);
        TGIFImage target;
        EXPECT_EQ(test::ErrorOf([&] { target.Assign(wide); }), "Invalid image dimensions") << w << "x" << h;
        EXPECT_EQ(target.Images().Count(), 0);
        // The logical screen is not resized either.
        EXPECT_EQ(target.Width(), 0);
    }

    // Add takes graphics and this image's frames only.
    TGIFImage other;
    // The frame belongs to another image, so Add refuses it with this message.
    EXPECT_EQ(test::ErrorOf([&] { image.Add(std::make_unique<TGIFSubImage>(other)); }), "Object type not supported for operation");
}

// A bitmap with key-colour transparency: the key's pixels become a new black entry marked as the
// transparent colour, unless the table has no room or no pixel has the key.
TEST(GifImport, TransparentBitmaps) {
    struct Case {
        const char* name;
        int width;
        Bytes pixels;  // one row
        bool transparent;
    };
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
    const Case cases[] = {
        {"key present", 4, {0, 1, 2, 1}, true},
        {"key absent", 4, {0, 2, 2, 0}, false},
        {"full table", 256, all, false},
    };
    std::vector<TPaletteEntry> palette(256);
    // Entry i is (i, 40+i/2, 90), so entry 1 is (1,40,90), the key set below. Entries 0 and 2 have
    // other colours.
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t(i), uint8_t(40 + i / 2), 90, 0};
    for (const Case& c : cases) {
        const std::unique_ptr<TBitmap> owned = Indexed(TPixelFormat::pf8bit, c.width, palette, {c.pixels});
        TBitmap& bitmap = *owned;
        bitmap.SetTransparentColor(RGB(1, 40, 90));  // colour of index 1
        bitmap.SetTransparent(true);
        TBitmap before;
        before.Assign(bitmap);

        TGIFImage image;
        image.Assign(bitmap);
        const TGIFSubImage& frame = *image.Images().Image(0);
        EXPECT_TRUE(bitmap.Equals(before)) << c.name << ": the source and its mask are left alone";
        EXPECT_EQ(frame.TransparentFlag(), c.transparent) << c.name;
        const Bytes p = Pixels(frame);
        // Set to -1 when there is no control extension, so the EXPECT_NE below holds for every
        // pixel of the non-transparent cases.
        const int t = frame.ControlExtension() ? frame.ControlExtension()->GetTransparentColorIndex() : -1;
        for (size_t x = 0; x < p.size(); ++x) {
            // Pixels that had the key must all carry the new transparent index.
            if (c.transparent && c.pixels[x] == 1) {
                EXPECT_EQ(p[x], t) << c.name << " " << x;
                continue;
            }
            EXPECT_NE(p[x], t) << c.name << " " << x;
            // Every other pixel must still show its original palette colour through the rebuilt
            // table.
            const TPaletteEntry& e = palette[c.pixels[x]];
            EXPECT_EQ(frame.ColorMap().GetColor(p[x]), RGB(e.peRed, e.peGreen, e.peBlue)) << c.name << " " << x;
        }
        if (c.transparent) {
            // The table is reduced to the colours in use before the mask applies (0, 1, 2), then
            // black follows as the transparent entry.
            EXPECT_EQ(frame.ColorMap().EntryCount(), 4);
            EXPECT_EQ(frame.ColorMap().GetColor(t), clBlack);
            // Transparency needs a graphic control extension, which raises the image to GIF89a.
            // Byte 4 of the signature is where "87a" and "89a" differ.
            EXPECT_EQ(image.GetVersion(), TGIFVersion::gv89a);
            EXPECT_EQ(Save(image)[4], '9');
        } else {
            EXPECT_FALSE(frame.ControlExtension()) << c.name;
            EXPECT_EQ(frame.Extensions().Count(), 0) << c.name;
            // With the key absent, only entries 0 and 2 are kept. With all 256 entries in use
            // there is no room for a transparent entry, so the table stays at 256.
            EXPECT_EQ(frame.ColorMap().EntryCount(), c.width == 256 ? 256 : 2) << c.name;
        }
    }
}

// A 3 x 1 icon with a 32-bit image: red, a transparent pixel, blue.
std::unique_ptr<TIcon> SmallIcon() {
    // An icon directory with one entry, a bitmap header whose height 2 counts both the colour rows
    // and the mask rows, then three 32-bit pixels in BGRA order, then one AND-mask row padded to
    // four bytes whose set bit marks the middle pixel.
    test::LeBytes ico;
    ico.u16(0).u16(1).u16(1);
    ico.u8(3).u8(1).u8(0).u8(0).u16(1).u16(32).u32(40 + 12 + 4).u32(22);
    ico.u32(40).u32(3).u32(2).u16(1).u16(32).zeros(24);
    ico.raw({0, 0, 255, 255, 0, 255, 0, 0, 255, 0, 0, 255});
    ico.raw({0x40, 0, 0, 0});
    auto icon = std::make_unique<TIcon>();
    TMemoryStream stream(ico.data);
    icon->LoadFromStream(stream);
    return icon;
}

TEST(GifImport, IconMaskBecomesTheTransparentColour) {
    const std::unique_ptr<TIcon> icon = SmallIcon();
    TGIFImage image;
    // The icon's mask decides which pixels take the transparent index.
    image.Assign(*icon);
    const TGIFSubImage& frame = *image.Images().Image(0);
    ASSERT_TRUE(frame.TransparentFlag());
    const int t = frame.ControlExtension()->GetTransparentColorIndex();
    const Bytes p = Pixels(frame);
    EXPECT_NE(p[0], t);
    EXPECT_EQ(p[1], t);
    EXPECT_NE(p[2], t);
    // The opaque pixels keep their exact colours.
    EXPECT_EQ(frame.ColorMap().GetColor(p[0]), RGB(255, 0, 0));
    EXPECT_EQ(frame.ColorMap().GetColor(p[2]), RGB(0, 0, 255));
}

TEST(GifImport, MetafileIsTransparentWhereItPaintsNothing) {
    TMetafile metafile;
    metafile.SetWidth(6);
    metafile.SetHeight(4);
    {
        TMetafileCanvas canvas(metafile);
        canvas.Brush.Color = RGB(0, 128, 255);
        // Only columns 1 to 3 and rows 1 to 2 are painted, matching the painted test below, which
        // excludes the right and bottom edges.
        canvas.FillRect(Rect(1, 1, 4, 3));
    }
    TGIFImage image;
    image.Assign(metafile);
    const TGIFSubImage& frame = *image.Images().Image(0);
    ASSERT_TRUE(frame.TransparentFlag());
    const int t = frame.ControlExtension()->GetTransparentColorIndex();
    const Bytes p = Pixels(frame);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool painted = x >= 1 && x < 4 && y >= 1 && y < 3;
            // A pixel is transparent exactly when the metafile painted nothing there.
            EXPECT_EQ(p[size_t(y * 6 + x)] == t, !painted) << x << "," << y;
        }
}

TEST(GifImport, AssigningImagesFramesAndPictures) {
    TGIFImage source;
    TGIFSubImage& a = test::AddFrame(source, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, 4);
    auto gce = std::make_unique<TGIFGraphicControlExtension>(a);
    // A raw pointer kept after ownership passes to the extension list, so the test can later check
    // that the copy did not share this object.
    TGIFGraphicControlExtension& sourceGce = *gce;
    a.Extensions().Add(std::move(gce));
    sourceGce.SetTransparent(true);
    sourceGce.SetTransparentColorIndex(2);
    test::AddFrame(source, 2, 2, {1, 1, 0, 0}, 2);
    source.DrawOptions = {TGIFDrawOption::goTile};

    std::vector<std::string> ownWarnings;
    int ownProgress = 0, sourceProgress = 0;
    // Only the source's handler counts, because Assign reports progress through the image being
    // copied from.
    source.OnProgress = [&](TGraphic&, TProgressStage, uint8_t, bool, const TRect&, const std::string&) { ++sourceProgress; };
    TGIFImage copy;
    copy.OnProgress = [&](TGraphic&, TProgressStage, uint8_t, bool, const TRect&, const std::string&) { ++ownProgress; };
    copy.WarningHandler = [&](const TGIFPersistent&, TGIFSeverity, const std::string& m) { ownWarnings.push_back(m); };
    copy.Assign(source);
    // Four calls: one at the start, one per frame (two frames), and one at the end.
    EXPECT_EQ(sourceProgress, 4) << "starting, two frames, ending";
    EXPECT_EQ(ownProgress, 0);
    // Assign does not replace the target's own handlers with the source's.
    ASSERT_TRUE(copy.OnProgress && copy.WarningHandler) << "the copy keeps its own handlers";
    // Warnings from the copy still reach its own handler, not the source's.
    copy.Warning(copy.Header(), TGIFSeverity::gsWarning, "x");
    EXPECT_EQ(ownWarnings, std::vector<std::string>{"x"});

    ASSERT_EQ(copy.Images().Count(), 2);
    EXPECT_EQ(copy.DrawOptions, source.DrawOptions);
    const TGIFSubImage& first = *copy.Images().Image(0);
    EXPECT_EQ(Pixels(first), Pixels(a));
    EXPECT_EQ(Table(first.ColorMap()), Table(a.ColorMap()));
    ASSERT_TRUE(first.ControlExtension());
    EXPECT_NE(first.ControlExtension(), &sourceGce) << "extensions are new objects";
    EXPECT_TRUE(first.TransparentFlag());
    EXPECT_EQ(first.ControlExtension()->GetTransparentColorIndex(), 2);
    // The copy saves to exactly the same bytes as its source.
    EXPECT_EQ(Save(copy), Save(source));

    // A frame, or a picture's graphic, becomes the only frame.
    TGIFImage single;
    // A single frame copies into a one-frame image and replaces whatever the image held.
    single.Assign(*source.Images().Image(1));
    ASSERT_EQ(single.Images().Count(), 1);
    EXPECT_EQ(Pixels(*single.Images().Image(0)), (Bytes{1, 1, 0, 0}));
    TPicture picture;
    auto bitmap = std::make_unique<TBitmap>(3, 3, TPixelFormat::pf24bit);
    picture.SetGraphic(std::move(bitmap));
    single.Assign(picture);
    ASSERT_EQ(single.Images().Count(), 1);
    EXPECT_EQ(single.Images().Image(0)->Width(), 3);
    // An empty picture leaves the image with no frames.
    single.Assign(TPicture{});
    EXPECT_EQ(single.Images().Count(), 0);

    // Add appends a frame made from a graphic.
    TBitmap small(2, 2, TPixelFormat::pf24bit);
    // Add returns the new frame's index, here 2 after the two copied frames.
    EXPECT_EQ(copy.Add(small), 2);
    EXPECT_EQ(copy.Images().Count(), 3);

    // Back to a bitmap: the first frame's rendering.
    TBitmap out;
    copy.AssignTo(out);
    EXPECT_EQ(out.Width(), 4);
    // The frame's pixel at (3,0) is index 3, so the rendering must show colour-table entry 3.
    EXPECT_EQ(out.GetPixel(3, 0), a.ColorMap().GetColor(3));
}

TEST(GifImport, ShortPalettesAndRenderingsAfterImport) {
    // An indexed bitmap whose pixels name entries its palette lacks: the table is padded with
    // black up to the highest index used.
    const std::unique_ptr<TBitmap> shortPalette =
        Indexed(TPixelFormat::pf8bit, 3, {{10, 20, 30, 0}, {40, 50, 60, 0}}, {{0, 5, 1}});
    TGIFImage image;
    image.Assign(*shortPalette);
    const TGIFSubImage& frame = *image.Images().Image(0);
    EXPECT_EQ(Table(frame.ColorMap()),
              (std::vector<TColor>{RGB(10, 20, 30), RGB(40, 50, 60), clBlack, clBlack, clBlack, clBlack}));
    EXPECT_EQ(Pixels(frame), (Bytes{0, 5, 1}));

    // After a transparent import the rendering shows the frame's own (renumbered) indices.
    std::vector<TPaletteEntry> palette(4);
    // Entry i is (60*i,7,7), so the key (0,7,7) set below is entry 0. The row uses 3, 2 and 0.
    for (int i = 0; i < 4; ++i) palette[size_t(i)] = {uint8_t(60 * i), 7, 7, 0};
    const std::unique_ptr<TBitmap> keyed = Indexed(TPixelFormat::pf8bit, 5, palette, {{3, 3, 3, 2, 0}});
    keyed->SetTransparentColor(RGB(0, 7, 7));
    keyed->SetTransparent(true);
    image.Assign(*keyed);
    TGIFSubImage& transparent = *image.Images().Image(0);
    TBitmap* bitmap = transparent.GetBitmap();
    ASSERT_TRUE(bitmap);
    // The rendered bitmap's first scan line holds the same indices as the imported frame, so any
    // renumbering done during import must show up in both.
    EXPECT_EQ(Bytes(bitmap->ScanLine(0), bitmap->ScanLine(0) + 5), Pixels(transparent));
}

TEST(GifImport, ProgressEvery32Rows) {
    // With 70 rows, progress is reported at rows 0, 32 and 64.
    TBitmap bitmap(3, 70, TPixelFormat::pf24bit);
    std::vector<std::pair<TProgressStage, int>> progress;
    TGIFImage image;
    image.OnProgress = [&](TGraphic&, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string& m) {
        EXPECT_EQ(m, "Converting...");
        progress.push_back({stage, percent});
    };
    image.Assign(bitmap);
    // 32*100/70 = 45.7 gives 46, and 64*100/70 = 91.4 gives 91, so the percentages are rounded to
    // the nearest whole number. Starting and ending frame the running reports.
    const std::vector<std::pair<TProgressStage, int>> expected = {
        {TProgressStage::psStarting, 0}, {TProgressStage::psRunning, 0}, {TProgressStage::psRunning, 46},
        {TProgressStage::psRunning, 91}, {TProgressStage::psEnding, 100}};
    EXPECT_EQ(progress, expected);
}

} // namespace
} // namespace vermaline
