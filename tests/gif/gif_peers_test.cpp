// GIF files of other programs (ImageMagick, gifsicle, Pillow) read as giflib and Pillow read
// them, and our files read by those programs as we wrote them.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "platform/image/picture.h"
#include "gif/gif_application_extensions.h"
#include "tests/gif/gif_test_support.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using test::Bytes;

// Requires all four peers: giftext from giflib, gifsicle, ImageMagick's convert, and a python3
// that can import PIL. If any of them is missing, every test that calls this skips rather than
// fails.
bool HavePeers() {
    return test::HaveTool("giftext") && test::HaveTool("gifsicle") && test::HaveTool("convert") &&
           test::Run("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0;
}

// TGIFImage as the picture container's class for ".gif", as the format table registers it.
void RegisterGIFImage() {
    // Registers a factory for the "gif" extension, so that TPicture::LoadFromFile builds a
    // TGIFImage. The tests that load through TPicture call this first.
    TPicture::RegisterFileFormat("gif", "GIF Image", "TGIFImage", [] { return std::unique_ptr<TGraphic>(std::make_unique<TGIFImage>()); });
}

// Reads the whole file into a memory stream before decoding. When a vector is passed, each
// warning's message text is appended to it, so a caller can require an empty list. The sending
// object and the severity are ignored.
std::unique_ptr<TGIFImage> LoadFile(const std::string& path, std::vector<std::string>* warnings = nullptr) {
    auto image = std::make_unique<TGIFImage>();
    if (warnings)
        image->WarningHandler = [warnings](const TGIFPersistent&, TGIFSeverity, const std::string& m) { warnings->push_back(m); };
    TMemoryStream stream(test::ReadFile(path));
    image->LoadFromStream(stream);
    return image;
}

// Encodes with whatever Compression value the image holds at the time of the call, so a test can
// save one image several times under different settings.
void SaveFile(TGIFImage& image, const std::string& path) {
    TMemoryStream stream;
    image.SaveToStream(stream);
    test::WriteFile(path, stream.Bytes());
}

// Every frame's indices in the order giflib reads them (interlaced rows as stored).
Bytes RawIndices(const TGIFImage& image) {
    // The result is compared byte for byte with the output of "giftext -r", so frames and rows
    // must come in the same order as that dump.
    Bytes raw;
    for (const TGIFSubImage* frame : image.Images().Frames()) {
        // Frames without pixel data add nothing. This matches the frame count in the first test,
        // which skips them in the same way.
        if (frame->Empty()) continue;
        const uint8_t* p = frame->PixelData();
        const size_t w = size_t(frame->Width());
        // PixelData is laid out in display rows. Only an interlaced frame has to be reordered into
        // the order its rows are stored in the file.
        if (!frame->GetInterlaced()) {
            raw.insert(raw.end(), p, p + frame->PixelDataSize());
        } else {
            // Each step copies one whole row of w bytes: the display row that TGIFInterlace names
            // for that stored position. In standard GIF pass order, a height of 5 gives rows 0, 4,
            // 2, 1, 3.
            for (TGIFInterlace rows(frame->Height()); !rows.Done(); rows.Next())
                raw.insert(raw.end(), p + size_t(rows.Row()) * w, p + size_t(rows.Row() + 1) * w);
        }
    }
    return raw;
}

Bytes GiflibIndices(const std::string& path) {
    // giftext's stderr is dropped, so a file giftext cannot read shows up as missing or short
    // bytes and fails the comparison, not the command.
    const std::string raw = test::Capture("giftext -r '" + path + "' 2>/dev/null");
    return Bytes(raw.begin(), raw.end());
}

// gifsicle's description without its first line (the file name).
std::string GifsicleInfo(const std::string& path) {
    const std::string info = test::Capture("gifsicle --info '" + path + "' 2>&1");
    // If there is no newline, find returns npos, npos + 1 wraps to 0, and the whole text is kept.
    // For "f.gif\n  logical…", find gives 5 and the text from index 6 on is returned.
    return info.substr(std::min(info.size(), info.find('\n') + 1));
}

// The first frame through its colour table, as RGBA.
test::RgbaImage FirstFrameColours(TGIFImage& image) {
    // Uses frame 0 only; the image must hold at least one frame. Each pixel goes through the
    // frame's active map and gets alpha 255, so transparency is not modelled here.
    TGIFSubImage& frame = *image.Images().Image(0);
    test::RgbaImage out{frame.Width(), frame.Height(), {}};
    const TGIFColorMap& map = frame.ActiveColorMap();
    for (uint64_t k = 0; k < frame.PixelDataSize(); ++k) {
        const TColor c = map.GetColor(frame.PixelData()[k]);
        out.rgba.insert(out.rgba.end(), {GetRValue(c), GetGValue(c), GetBValue(c), 255});
    }
    return out;
}

// name labels the failure trace. command writes the file at $F and may use $D for scratch files in
// the temporary directory. frames is the expected number of frames that carry pixels.
struct Fixture {
    const char* name;
    std::string command;  // makes $F
    int frames;
};

// For each peer-made file, the test checks four things: it loads without warnings, it has the
// expected frames, its indices match giftext, and its first frame's colours match Pillow. It then
// saves the file again and checks that giftext and gifsicle see no difference.
TEST(GifPeers, FilesOfOtherProgramsReadAsGiflibAndPillowReadThem) {
    if (!HavePeers()) GTEST_SKIP() << "giflib tools, gifsicle, ImageMagick or Pillow missing";
    const std::string dir = test::TempDir();
    const std::string py = "/usr/bin/python3 -c ";
    const Fixture fixtures[] = {
        {"ImageMagick 2 colours", "convert -size 33x17 pattern:checkerboard -colors 2 $F", 1},
        {"ImageMagick 16 colours interlaced", "convert -seed 3 -size 61x45 plasma: -colors 16 -interlace GIF $F", 1},
        {"ImageMagick 256 colours", "convert -seed 4 -size 120x90 plasma: -colors 256 $F", 1},
        {"ImageMagick transparent with comment",
         "convert -size 30x20 xc:none -fill red -draw 'circle 15,10 15,3' -colors 8 -comment 'made for the test' $F", 1},
        {"ImageMagick animation, local tables, loop",
         "convert -seed 5 -delay 7 -loop 0 -size 40x30 plasma: -colors 50 -size 40x30 gradient:yellow-navy -colors 20 "
         "-size 40x30 xc:green $F",
         3},
        {"gifsicle animation, transparency, comments",
         "convert -seed 6 -size 50x40 plasma: -colors 64 $D/a.gif && convert -size 20x10 gradient:red-blue -colors 5 $D/b.gif && "
         "gifsicle --loopcount=3 --comment 'gifsicle was here' --delay 25 $D/a.gif --transparent 2 --disposal background "
         "--position 7,9 --interlace $D/b.gif > $F",
         2},
        {"gifsicle 4 colours", "convert -seed 7 -size 77x13 plasma: $D/c.gif && gifsicle --colors 4 $D/c.gif > $F", 1},
        {"Pillow animation",
         py + "\"from PIL import Image; import random; random.seed(1); "
              "fr=[Image.frombytes('P',(23,11),bytes(random.randrange(40) for _ in range(253))) for _ in range(3)]; "
              "[f.putpalette([random.randrange(256) for _ in range(768)]) for f in fr]; "
              "fr[0].save('$F',save_all=True,append_images=fr[1:],loop=0,duration=50,transparency=3)\"",
         3},
        {"Pillow interlaced",
         py + "\"from PIL import Image; import random; random.seed(2); "
              "im=Image.frombytes('P',(31,19),bytes(random.randrange(200) for _ in range(589))); "
              "im.putpalette([random.randrange(256) for _ in range(768)]); im.save('$F',interlace=True)\"",
         1},
    };
    // Numbers the output files so that fixtures never overwrite each other's files.
    int n = 0;
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        const std::string path = dir + "/peer" + std::to_string(++n) + ".gif";
        std::string command = f.command;
        // Each search starts again from the beginning, so every "$F" is replaced. The same applies
        // to "$D" on the next line.
        for (size_t at; (at = command.find("$F")) != std::string::npos;) command.replace(at, 2, path);
        for (size_t at; (at = command.find("$D")) != std::string::npos;) command.replace(at, 2, dir);
        ASSERT_EQ(test::Run(command), 0) << command;

        std::vector<std::string> warnings;
        auto image = LoadFile(path, &warnings);
        EXPECT_EQ(warnings, std::vector<std::string>{});
        int withPixels = 0;
        // Counts only the frames that have pixels, matching what RawIndices would compare.
        for (const TGIFSubImage* frame : image->Images().Frames()) withPixels += frame->Empty() ? 0 : 1;
        EXPECT_EQ(withPixels, f.frames);
        EXPECT_EQ(RawIndices(*image), GiflibIndices(path));
        const auto pillow = test::PillowDecode(path);
        ASSERT_TRUE(pillow);
        // Pillow reports the logical screen's size. The colour check runs only when the first
        // frame fills that screen exactly, because FirstFrameColours covers the frame alone.
        if (image->Images().Image(0)->Width() == pillow->width && image->Images().Image(0)->Height() == pillow->height) {
            EXPECT_EQ(test::MaxDifference(FirstFrameColours(*image), *pillow), 0);
        }

        // Saved again: the same indices and the same description for giflib and gifsicle.
        const std::string again = path + ".again.gif";
        SaveFile(*image, again);
        EXPECT_EQ(GiflibIndices(again), GiflibIndices(path));
        // Equal gifsicle descriptions after a resave require that screen size, tables, loop count,
        // positions, delays, disposal, transparency and comments all survive a load and save.
        EXPECT_EQ(GifsicleInfo(again), GifsicleInfo(path));
        // Both compression settings must give a file that gifsicle parses without error (exit code
        // 0) and that giflib decodes to the original indices.
        for (TGIFCompression compression : {TGIFCompression::gcLZW, TGIFCompression::gcRLE}) {
            image->Compression = compression;
            SaveFile(*image, again);
            EXPECT_EQ(test::Run("gifsicle --info '" + again + "' > /dev/null 2>&1"), 0);
            EXPECT_EQ(GiflibIndices(again), GiflibIndices(path)) << int(compression);
        }
    }
}

// Four arbitrary bytes placed before the GIF data must not change what is decoded. The expected
// indices come from giftext run on the unprefixed file.
TEST(GifPeers, PrefixedFileReadsLikeThePlainOne) {
    if (!HavePeers()) GTEST_SKIP() << "peers missing";
    const std::string dir = test::TempDir();
    ASSERT_EQ(test::Run("convert -seed 8 -size 21x13 plasma: -colors 30 " + dir + "/p.gif"), 0);
    Bytes prefixed = {0x10, 0x20, 0x30, 0x40};
    const Bytes plain = test::ReadFile(dir + "/p.gif");
    prefixed.insert(prefixed.end(), plain.begin(), plain.end());
    test::WriteFile(dir + "/prefixed.gif", prefixed);
    EXPECT_EQ(RawIndices(*LoadFile(dir + "/prefixed.gif")), GiflibIndices(dir + "/p.gif"));
}

// Writes single frames of our own and checks them against giftext's indices, Pillow's colours,
// ImageMagick's colours and our own reload. This covers 8 cases × 2 compressions × 2 pixel
// patterns, which is 32 files.
TEST(GifPeers, OurFilesReadByGiflibPillowAndImageMagick) {
    if (!HavePeers()) GTEST_SKIP() << "peers missing";
    const std::string dir = test::TempDir();
    struct Case {
        int width, height, colors;
        bool interlaced;
    };
    // The sizes run from 1x1 to 300x300. The colour counts sit on and just past powers of two (2,
    // 3, 16, 129, 200, 256), with both interlaced and plain layouts.
    const Case cases[] = {{1, 1, 2, false},     {3, 5, 2, true},       {17, 9, 3, false},  {64, 48, 16, true},
                          {100, 75, 129, false}, {300, 300, 256, true}, {300, 300, 256, false}, {255, 2, 200, false}};
    // The seed is pre-incremented before each use, so the first file uses 11 and every file gets
    // different pixels.
    uint32_t seed = 10;
    int n = 0;
    for (const Case& c : cases)
        for (TGIFCompression compression : {TGIFCompression::gcLZW, TGIFCompression::gcRLE})
            for (bool runs : {false, true}) {
                SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.colors) +
                             " colours, compression " + std::to_string(int(compression)) + (runs ? ", runs" : ""));
                // The largest case is 300 × 300 = 90000 indices; the multiplication is done in
                // size_t.
                const size_t count = size_t(c.width) * c.height;
                // Pixels come either as runs of repeated indices or as independent random ones,
                // which stresses the two compression settings differently.
                const Bytes pixels = runs ? test::RunPixels(count, c.colors, ++seed) : test::RandomPixels(count, c.colors, ++seed);
                TGIFImage image;
                image.Compression = compression;
                test::AddFrame(image, c.width, c.height, pixels, c.colors, c.interlaced);
                const std::string path = dir + "/ours" + std::to_string(++n) + ".gif";
                SaveFile(image, path);

                EXPECT_EQ(GiflibIndices(path), RawIndices(image));
                const auto pillow = test::PillowDecode(path);
                ASSERT_TRUE(pillow);
                EXPECT_EQ(test::MaxDifference(FirstFrameColours(image), *pillow), 0);
                const auto magick = test::MagickDecode(path);
                ASSERT_TRUE(magick);
                EXPECT_EQ(test::MaxDifference(FirstFrameColours(image), *magick), 0);
                auto back = LoadFile(path);
                // Compares only the first count bytes of the reloaded frame. Both sides are in
                // display row order, including for interlaced frames.
                EXPECT_EQ(Bytes(back->Images().Image(0)->PixelData(), back->Images().Image(0)->PixelData() + count), pixels);
            }
}

// Builds a two-frame animation by hand and requires gifsicle's exact description of it. That
// description fixes the screen size, loop count, offset, transparency, comment and delay.
TEST(GifPeers, OurAnimationReadByGifsicle) {
    if (!HavePeers()) GTEST_SKIP() << "peers missing";
    TGIFImage image;
    image.Compression = TGIFCompression::gcRLE;
    // A four-entry ramp in the global table. For example, i = 0 gives RGB(0, 0, 255) and i = 3
    // gives RGB(180, 0, 75).
    for (int i = 0; i < 4; ++i) image.GlobalColorMap().Add(RGB(uint8_t(60 * i), 0, uint8_t(255 - 60 * i)));
    TGIFSubImage& first = test::AddFrame(image, 10, 8, test::RunPixels(80, 4, 1), 0);
    // The loop extension is attached to the first frame. The expected text reports its count as
    // "loop count 7".
    auto loop = std::make_unique<TGIFAppExtNSLoop>(first);
    loop->LoopCount = 7;
    first.Extensions().Add(std::move(loop));
    TGIFSubImage& second = test::AddFrame(image, 4, 3, test::RandomPixels(12, 4, 2), 0);
    // Left 5, top 4, width 4, height 3, which the expected text prints as "4x3 at 5,4".
    second.DoSetBounds(5, 4, 4, 3);
    auto gce = std::make_unique<TGIFGraphicControlExtension>(second);
    // gifsicle prints a delay of 40 as 0.40s, so the unit is hundredths of a second.
    gce->SetDelay(40);
    gce->SetTransparent(true);
    gce->SetTransparentColorIndex(1);
    second.Extensions().Add(std::move(gce));
    auto comment = std::make_unique<TGIFCommentExtension>(second);
    comment->TextLines = {"vermaline"};
    second.Extensions().Add(std::move(comment));
    const std::string path = test::TempDir() + "/anim.gif";
    SaveFile(image, path);
    // The logical screen of 10x8 matches the first frame's size. Neither image is listed with a
    // local colour table.
    EXPECT_EQ(GifsicleInfo(path),
              "  logical screen 10x8\n  global color table [4]\n  background 0\n  loop count 7\n"
              "  + image #0 10x8\n  + image #1 4x3 at 5,4 transparent 1\n    comment vermaline\n    delay 0.40s\n");
    EXPECT_EQ(GiflibIndices(path), RawIndices(image));
}

} // namespace
} // namespace vermaline

namespace vermaline {
namespace {

// Builds the same two-frame file as the gifsicle fixture above and checks how the loaded model
// maps it: which frame holds the loop and the comment, the delays, disposal, transparency, offset
// and interlacing.
TEST(GifPeers, GifsicleAnimationModel) {
    if (!HavePeers()) GTEST_SKIP() << "peers missing";
    const std::string dir = test::TempDir();
    ASSERT_EQ(test::Run("cd " + dir +
                        " && convert -seed 6 -size 50x40 plasma: -colors 64 a.gif && convert -size 20x10 "
                        "gradient:red-blue -colors 5 b.gif && gifsicle --loopcount=3 --comment 'gifsicle was here' "
                        "--delay 25 a.gif --transparent 2 --disposal background --position 7,9 --interlace b.gif > s.gif"),
              0);
    const std::string info = GifsicleInfo(dir + "/s.gif");
    // The transparent index is read from gifsicle's own description, not assumed to be the 2 given
    // on its command line.
    const size_t at = info.find("transparent ");
    ASSERT_NE(at, std::string::npos) << info;
    // Skips the 12 characters of "transparent " and parses the digits that follow.
    const int transparent = std::stoi(info.substr(at + 12));

    auto image = LoadFile(dir + "/s.gif");
    ASSERT_EQ(image->Images().Count(), 2);
    TGIFSubImage& first = *image->Images().Image(0);
    TGIFSubImage& second = *image->Images().Image(1);
    const TGIFAppExtNSLoop* loop = nullptr;
    const TGIFCommentExtension* comment = nullptr;
    // Keeps the first extension of each kind found. The loop and comment written before the first
    // image must end up on frame 0.
    for (TGIFExtension* e : first.Extensions().Extensions()) {
        if (!loop) loop = dynamic_cast<TGIFAppExtNSLoop*>(e);
        if (!comment) comment = dynamic_cast<TGIFCommentExtension*>(e);
    }
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->LoopCount, 3);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->TextLines, std::vector<std::string>{"gifsicle was here"});
    ASSERT_NE(first.ControlExtension(), nullptr);
    EXPECT_EQ(first.ControlExtension()->GetDelay(), 25);
    EXPECT_FALSE(first.TransparentFlag());
    ASSERT_NE(second.ControlExtension(), nullptr);
    // The single --delay given before a.gif must show up on both frames.
    EXPECT_EQ(second.ControlExtension()->GetDelay(), 25);
    EXPECT_EQ(second.ControlExtension()->GetDisposal(), TDisposalMethod::dmBackground);
    EXPECT_TRUE(second.TransparentFlag());
    EXPECT_EQ(second.ControlExtension()->GetTransparentColorIndex(), transparent);
    EXPECT_EQ(second.GetBoundsRect().Left, 7);
    EXPECT_EQ(second.GetBoundsRect().Top, 9);
    EXPECT_TRUE(second.GetInterlaced());
    EXPECT_EQ(image->Width(), 50);
    // The global table must read back with 128 entries, even though a.gif was reduced to 64
    // colours.
    EXPECT_EQ(image->GlobalColorMap().EntryCount(), 128);
}

// Pillow's first frame over white: where its alpha is 0 the white shows.
test::RgbaImage OverWhite(const test::RgbaImage& image) {
    // Composites each pixel over white with rounding: (c·a + 255·(255 − a) + 127) / 255. For c =
    // 100 and a = 255 this gives 25627 / 255 = 100. For a = 0 it gives 255. For c = 0 and a = 128
    // it gives 32512 / 255 = 127. Alpha is then set to 255.
    test::RgbaImage out = image;
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
        const unsigned a = out.rgba[i + 3];
        for (size_t c = 0; c < 3; ++c) out.rgba[i + c] = uint8_t((out.rgba[i + c] * a + 255 * (255 - a) + 127) / 255);
        out.rgba[i + 3] = 255;
    }
    return out;
}

// GIF sources as the batch meets them: loaded by the picture container and drawn onto a new
// (white) bitmap of the image's size.
TEST(GifPeers, SourcesDrawnOverWhiteShowPillowsFirstFrame) {
    // Loads through TPicture, as the batch does, and draws at the picture's own size onto a new
    // bitmap. The result must equal Pillow's first frame composited over white, with no difference
    // at all.
    if (!HavePeers()) GTEST_SKIP() << "giflib tools, gifsicle, ImageMagick or Pillow missing";
    // Without this registration, TPicture would not pick TGIFImage for the ".gif" files loaded
    // below.
    RegisterGIFImage();
    const std::string dir = test::TempDir();
    const std::string py = "/usr/bin/python3 -c ";
    const Fixture fixtures[] = {
        {"ImageMagick global table", "convert -seed 11 -size 47x31 plasma: -colors 64 $F", 1},
        {"ImageMagick interlaced", "convert -seed 12 -size 45x29 plasma: -colors 200 -interlace GIF $F", 1},
        {"ImageMagick transparent",
         "convert -size 30x20 xc:none -fill red -draw 'circle 15,10 15,3' -fill blue -draw 'rectangle 2,2 8,6' "
         "-colors 8 $F", 1},
        {"ImageMagick animation with local tables",
         "convert -seed 13 -size 40x30 plasma: -colors 50 -size 40x30 gradient:yellow-navy -colors 20 $F", 2},
        {"gifsicle transparent frame inside a larger screen, interlaced",
         "convert -size 20x10 gradient:red-blue -colors 5 $D/b.gif && "
         "gifsicle --logical-screen 30x20 --position 5,4 --transparent 2 --interlace $D/b.gif > $F", 1},
        {"gifsicle frames of two sources",
         "convert -seed 14 -size 24x16 plasma: -colors 30 $D/c.gif && convert -size 24x16 gradient:green-white -colors 9 "
         "$D/d.gif && gifsicle --no-extensions $D/d.gif $D/c.gif > $F", 2},
        // The global table (32 entries) blacked out after saving: only the local one is right.
        {"Pillow local table",
         py + "\"from PIL import Image; import random; random.seed(4); "
              "im=Image.frombytes('P',(21,13),bytes(random.randrange(20) for _ in range(273))); "
              "im.putpalette([random.randrange(256) for _ in range(60)]); im.save('$F',include_color_table=True); "
              "b=bytearray(open('$F','rb').read()); b[13:109]=bytes(96); open('$F','wb').write(b)\"",
         1},
        {"Pillow transparent, interlaced",
         py + "\"from PIL import Image; import random; random.seed(3); "
              "im=Image.frombytes('P',(29,17),bytes(random.randrange(12) for _ in range(493))); "
              "im.putpalette([random.randrange(256) for _ in range(36)]); im.save('$F',interlace=True,transparency=5)\"",
         1},
    };
    int n = 0;
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        const std::string path = dir + "/source" + std::to_string(++n) + ".gif";
        std::string command = f.command;
        for (size_t at; (at = command.find("$F")) != std::string::npos;) command.replace(at, 2, path);
        for (size_t at; (at = command.find("$D")) != std::string::npos;) command.replace(at, 2, dir);
        ASSERT_EQ(test::Run(command), 0) << command;

        TPicture picture;
        picture.LoadFromFile(path);
        // Fails the case if anything other than TGIFImage was chosen for the file.
        ASSERT_TRUE(dynamic_cast<TGIFImage*>(picture.Graphic()));
        // The picture's size is the logical screen. For the 30x20 gifsicle fixture, the area
        // outside the 20x10 frame and the transparent pixels must come out as Pillow's output over
        // white.
        const int width = picture.Width(), height = picture.Height();
        TBitmap target(width, height);
        // The destination rectangle equals the picture's size, so StretchDraw does not scale.
        target.Canvas().StretchDraw(Rect(0, 0, width, height), *picture.Graphic());

        const auto pillow = test::PillowDecode(path);
        ASSERT_TRUE(pillow);
        EXPECT_EQ(test::MaxDifference(test::ToRgba(target), OverWhite(*pillow)), 0);
    }
}

// Files other programs read and draw where we once refused them or drew them otherwise.
TEST(GifPeers, FilesWithoutColourTablesOrWithFramesBeyondTheScreenDrawAsThePeersDo) {
    // Unlike the other tests, this one does not check HavePeers, so it runs even when the peer
    // tools are missing.
    RegisterGIFImage();
    const std::string dir = test::TempDir();
    // A random 20 x 10 picture of 12 colours saved by Pillow, then edited.
    const std::string make = "/usr/bin/python3 -c \"from PIL import Image; import random; random.seed(3); "
                             "im=Image.frombytes('P',(20,10),bytes(random.randrange(12) for _ in range(200))); "
                             "im.putpalette([random.randrange(256) for _ in range(36)]); im.save('$F'";
    struct Case {
        const char* name;
        std::string command;
        // When pillow is false, ImageMagick's flattened image is the expected result instead.
        bool pillow;  // the reference: Pillow's first frame, else ImageMagick's flattening
    };
    // In Python, b[10] is the screen descriptor's packed byte. Its low three bits give 2 << bits
    // table entries, for example bits 3 give 16 entries and 48 bytes cut. Clearing 0x80 removes
    // the table flag.
    const Case cases[] = {
        // The global table removed (flag cleared, entries cut out): Pillow draws index i as grey i.
        {"no colour table", make + "); b=bytearray(open('$F','rb').read()); n=2<<(b[10]&7); b[10]&=0x7F; "
                                   "del b[13:13+3*n]; open('$F','wb').write(b)\"", true},
        // The logical screen shrunk to 12 x 8 and to 15 x 10: the frame is clipped to it.
        {"frame beyond the screen", make + "); b=bytearray(open('$F','rb').read()); b[6:10]=bytes([12,0,8,0]); "
                                           "open('$F','wb').write(b)\"", false},
        {"transparent frame beyond the screen",
         make + ",transparency=4); b=bytearray(open('$F','rb').read()); b[6:10]=bytes([15,0,10,0]); "
                "open('$F','wb').write(b)\"", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/file" + std::to_string(++n) + ".gif";
        std::string command = c.command;
        for (size_t at; (at = command.find("$F")) != std::string::npos;) command.replace(at, 2, path);
        ASSERT_EQ(test::Run(command), 0) << command;
        TPicture picture;
        picture.LoadFromFile(path);
        // Our drawing over white is compared with Pillow's first frame over white, or with
        // ImageMagick's flattening, and must match exactly.
        const test::RgbaImage ours = test::DrawnOverWhite(*picture.Graphic());
        const auto expected = c.pillow ? test::PillowDecode(path) : test::MagickFlattened(path);
        ASSERT_TRUE(expected);
        EXPECT_EQ(test::MaxDifference(ours, c.pillow ? OverWhite(*expected) : *expected), 0);
    }
}

} // namespace
} // namespace vermaline
