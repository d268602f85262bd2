// The PCX reader against other programs' files and decoders: Pillow's and ImageMagick's files
// (1, 8 and 24 bits, run-length encoded and not), netpbm's EGA planes and packed 2- and 4-bit
// files; then hand-built files for palettes, short data and the layouts that are refused.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/file_format_list.h"
#include "platform/image/picture.h"
#include "platform/system/stream.h"
#include "readers/pcx.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using test::RgbaImage;

// A colourful picture with many colours, odd width (so plane lines are padded).
std::string SourcePicture() {
    // The picture is made once per test process and shared by every case. It is 37 pixels wide, so
    // 1-bit lines need 5 bytes and plane lines carry padding past the last pixel.
    static const std::string path = [] {
        const std::string p = test::TempDir() + "/source.png";
        EXPECT_EQ(test::Run("convert -size 37x23 gradient:red-blue -swirl 90 -depth 8 '" + p + "'"), 0);
        return p;
    }();
    return path;
}

// Decodes a PCX through netpbm's pcxtoppm and reads the resulting PPM with Pillow. It gives
// nullopt when pcxtoppm fails. Both packed netpbm cases use it as their peer.
std::optional<RgbaImage> PcxToPpmDecode(const std::string& path) {
    const std::string ppm = path + ".ppm";
    if (test::Run("pcxtoppm '" + path + "' > '" + ppm + "' 2>/dev/null") != 0) return std::nullopt;
    return test::PillowDecode(ppm);
}

TEST(PcxReader, OtherProgramsFilesDecodeToTheirPixels) {
    const std::string dir = test::TempDir();
    const std::string source = SourcePicture();
    // A Python command prefix that opens the source as RGB. Each Pillow case appends its own
    // conversion, the save to $out and the closing quote.
    const std::string pil = "/usr/bin/python3 -c \"from PIL import Image; Image.open('" + source + "').convert('RGB')";
    using Decode = std::function<std::optional<RgbaImage>(const std::string&)>;
    const Decode pillow = test::PillowDecode, magick = test::MagickDecode, netpbm = PcxToPpmDecode;
    struct Case {
        const char* name;
        std::string make;  // writes $out
        TPixelFormat format;
        Decode peer;
    };
    // The packed 2-bit file is expected as pf4bit because the reader widens 2 bits to a 4-bit
    // bitmap. The file with an alpha plane is expected as pf24bit.
    const std::vector<Case> cases = {
        {"Pillow 1-bit", pil + ".convert('1').save('$out')\"", TPixelFormat::pf1bit, pillow},
        {"ImageMagick 1-bit", "convert '" + source + "' -threshold 50% $out.gif && convert $out.gif $out", TPixelFormat::pf1bit,
         pillow},
        {"netpbm 4-bit in 4 planes", "convert '" + source + "' -colors 16 +dither $out.ppm && ppmtopcx -planes 4 $out.ppm > $out",
         TPixelFormat::pf4bit, pillow},
        {"netpbm packed 4-bit", "convert '" + source + "' -colors 16 +dither $out.ppm && ppmtopcx -packed $out.ppm > $out",
         TPixelFormat::pf4bit, netpbm},
        {"netpbm packed 2-bit", "convert '" + source + "' -colors 4 +dither $out.ppm && ppmtopcx -packed $out.ppm > $out",
         TPixelFormat::pf4bit, netpbm},
        {"Pillow 8-bit palette", pil + ".convert('P').save('$out')\"", TPixelFormat::pf8bit, pillow},
        {"Pillow 8-bit grey", pil + ".convert('L').save('$out')\"", TPixelFormat::pf8bit, pillow},
        {"ImageMagick 8-bit palette", "convert '" + source + "' -colors 200 $out", TPixelFormat::pf8bit, pillow},
        {"ImageMagick 8-bit palette, not compressed", "convert '" + source + "' -compress none -colors 200 $out",
         TPixelFormat::pf8bit, magick},
        {"Pillow 24-bit in 3 planes", pil + ".save('$out')\"", TPixelFormat::pf24bit, pillow},
        {"ImageMagick 24-bit in 3 planes", "convert '" + source + "' -type truecolor $out", TPixelFormat::pf24bit, pillow},
        {"ImageMagick 24-bit, not compressed", "convert '" + source + "' -compress none -type truecolor $out",
         TPixelFormat::pf24bit, magick},
        {"ImageMagick with an alpha plane", "convert '" + source + "' -alpha set -channel A -fx 0.5 $out", TPixelFormat::pf24bit,
         magick},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files are numbered by case so that no case overwrites another's output or its
        // intermediate files.
        const std::string out = dir + "/" + std::to_string(++n) + ".pcx";
        std::string command = c.make;
        // Replaces each $out, so "$out.gif" becomes "<dir>/2.pcx.gif" for the second case.
        for (size_t at; (at = command.find("$out")) != std::string::npos;) command.replace(at, 4, out);
        ASSERT_EQ(test::Run(command + " 2>/dev/null"), 0) << command;
        const std::optional<RgbaImage> expected = c.peer(out);
        ASSERT_TRUE(expected);
        TPCXGraphic pcx;
        pcx.LoadFromFile(out);
        EXPECT_EQ(pcx.PixelFormat(), c.format);
        // The decode must match the peer exactly, with a tolerance of 0, not merely come close.
        EXPECT_EQ(test::MaxDifference(test::ToRgba(pcx), *expected), 0);
    }
}

// ---- Hand-built files -------------------------------------------------------------------------

struct Header {
    // The defaults describe a 2x2 image: version 5, not compressed, 8 bits in one plane, palette
    // info 1.
    uint8_t manufacturer = 10, version = 5, encoding = 0, bits = 8, planes = 1;
    // A bytesPerLine of 0 asks Pcx to derive it from width and bits.
    uint16_t width = 2, height = 2, bytesPerLine = 0, paletteInfo = 1, xMin = 0;
    // Sixteen RGB triples, the palette held in the header.
    std::vector<uint8_t> palette16 = std::vector<uint8_t>(48, 0);
};

// Lays out the 128-byte little-endian header, then the data and the tail. The header is 4 single
// bytes, six 16-bit window and DPI fields, 48 palette bytes, a reserved byte, planes, bytes per
// line, palette info and 58 zeros.
std::vector<uint8_t> Pcx(const Header& h, const std::vector<uint8_t>& data, const std::vector<uint8_t>& tail = {}) {
    test::LeBytes b;
    // For example, width 2 at 8 bits gives 2 bytes, and width 3 at 4 bits gives (12 + 7) / 8 = 1.
    const uint16_t bpl = h.bytesPerLine ? h.bytesPerLine : uint16_t((h.width * h.bits + 7) / 8);
    b.u8(h.manufacturer).u8(h.version).u8(h.encoding).u8(h.bits);
    // The window ends at xMin + width - 1, so the default width 2 gives xMax 1. yMin is always 0.
    b.u16(h.xMin).u16(0).u16(h.xMin + h.width - 1).u16(h.height - 1).u16(72).u16(72);
    b.raw(h.palette16).u8(0).u8(h.planes).u16(bpl).u16(h.paletteInfo).zeros(58);
    b.raw(data).raw(tail);
    return b.data;
}

// The stream reads straight from the vector, which outlives it for the whole call.
void Load(TPCXGraphic& pcx, const std::vector<uint8_t>& bytes) {
    TBytesStream stream(bytes.data(), bytes.size());
    pcx.LoadFromStream(stream);
}

// Reads one byte per pixel from each scan line, so it returns palette indices only for 8-bit
// images.
std::vector<uint8_t> Indices(const TPCXGraphic& pcx) {
    std::vector<uint8_t> out;
    for (int y = 0; y < pcx.Height(); ++y)
        for (int x = 0; x < pcx.Width(); ++x) out.push_back(pcx.ScanLine(y)[x]);
    return out;
}

TEST(PcxReader, PalettesByVersionAndMarker) {
    // Holds the 0x0C marker followed by 256 RGB triples, with green and blue left at 0.
    std::vector<uint8_t> marked(769, 0);
    marked[0] = 12;
    for (int i = 0; i < 256; ++i) marked[1 + 3 * i] = uint8_t(255 - i);  // red ramp, descending
    const std::vector<uint8_t> pixels = {1, 2, 3, 4};

    TPCXGraphic pcx;
    Load(pcx, Pcx(Header{}, pixels, marked));
    EXPECT_EQ(Indices(pcx), pixels);
    // Pixel (0,0) has index 1, whose red is 255 - 1 = 254.
    EXPECT_EQ(pcx.GetPixel(0, 0), RGB(254, 0, 0));

    // Without the 0x0C marker there is no palette of the file's, yet the last 769 bytes are
    // still not image data.
    std::vector<uint8_t> unmarked(769, 0x77);
    Load(pcx, Pcx(Header{}, pixels, unmarked));
    EXPECT_EQ(Indices(pcx), pixels);
    // The palette must equal the reader's default 8-bit palette entry for entry.
    const auto defaults = DefaultPaletteFor(TPixelFormat::pf8bit);
    EXPECT_TRUE(std::equal(defaults.begin(), defaults.end(), pcx.PaletteEntries().begin(), pcx.PaletteEntries().end()));
    // ... unless the header asks for grey.
    Header grey;
    // Palette info 2 means grey. Pixel (1,1) has index 4 and becomes RGB(4, 4, 4).
    grey.paletteInfo = 2;
    Load(pcx, Pcx(grey, pixels, unmarked));
    EXPECT_EQ(pcx.GetPixel(1, 1), RGB(4, 4, 4));

    // 4 bits: the header's 16 colours, but version 3 has none and takes the display's.
    Header four;
    four.bits = 4;
    // Colour k becomes (3k+1, 3k+2, 3k+3). With width 2 at 4 bits each line is one byte. The high
    // nibble of 0x10 is index 1, so pixel (0,0) is (4, 5, 6).
    for (int i = 0; i < 48; ++i) four.palette16[i] = uint8_t(i + 1);
    Load(pcx, Pcx(four, {0x10, 0x00, 0x00, 0x00}));
    EXPECT_EQ(pcx.PixelFormat(), TPixelFormat::pf4bit);
    EXPECT_EQ(pcx.GetPixel(0, 0), RGB(4, 5, 6));
    // This reuses the same header palette and data, but version 3 must ignore the header palette.
    four.version = 3;
    Load(pcx, Pcx(four, {0x10, 0x00, 0x00, 0x00}));
    const TPaletteEntry vga1 = SystemPalette16()[1];
    EXPECT_EQ(pcx.GetPixel(0, 0), RGB(vga1.peRed, vga1.peGreen, vga1.peBlue));

    // 2 bits widen to a 4-bit bitmap whose pixels show the header's first four colours.
    Header two = four;
    two.version = 5;
    two.bits = 2;
    two.width = 4;
    // Width 4 at 2 bits fits one byte per line. 0x1B is 00 01 10 11, which gives indices 0 to 3
    // from left to right.
    Load(pcx, Pcx(two, {0x1B, 0x00}));
    EXPECT_EQ(pcx.PixelFormat(), TPixelFormat::pf4bit);
    for (int x = 0; x < 4; ++x) {
        // The first pixel is in the top bits: x=0 shifts by 6 and gives 0, x=3 shifts by 0 and
        // gives 3.
        const int i = (0x1B >> (6 - 2 * x)) & 3;
        EXPECT_EQ(pcx.GetPixel(x, 0), RGB(3 * i + 1, 3 * i + 2, 3 * i + 3)) << x;
    }
}

TEST(PcxReader, ShortDataLeavesZerosAndRunsStopAtTheImageEnd) {
    // 24-bit, 2x3: the data holds row 0 and the red plane of row 1.
    Header rgb;
    // Each line is 2 bytes per plane, 6 in all. The 8 bytes fill row 0 (red 10,11, green 20,21,
    // blue 30,31) and the red plane of row 1 (40,41).
    rgb.planes = 3;
    rgb.height = 3;
    const std::vector<uint8_t> data = {10, 11, 20, 21, 30, 31, 40, 41};
    // Every data byte is below 0xC0, so run-length decoding reads each one as a literal. Both
    // encodings must then give the same pixels.
    for (const uint8_t encoding : {0, 1}) {
        SCOPED_TRACE(int(encoding));
        rgb.encoding = encoding;
        TPCXGraphic pcx;
        Load(pcx, Pcx(rgb, data));
        EXPECT_EQ(pcx.GetPixel(1, 0), RGB(11, 21, 31));
        EXPECT_EQ(pcx.GetPixel(0, 1), RGB(40, 0, 0));
        EXPECT_EQ(pcx.GetPixel(1, 2), RGB(0, 0, 0));
    }
    // A run longer than the image is cut at its end.
    Header mono;
    mono.bits = 4;
    mono.width = 3;
    mono.height = 1;
    mono.encoding = 1;
    // Two bytes per line for 3 pixels at 4 bits. 0xFF is a run of 63 copies of 0x12, which the
    // 2-byte image cuts off. Pixels 0 and 2 get index 1, which the palette turns into (3, 4, 5).
    // The trailing 0xC3 0x55 is never reached.
    mono.bytesPerLine = 2;
    for (int i = 0; i < 48; ++i) mono.palette16[i] = uint8_t(i);
    TPCXGraphic pcx;
    Load(pcx, Pcx(mono, {0xFF, 0x12, 0xC3, 0x55}));
    EXPECT_EQ(pcx.GetPixel(0, 0), RGB(3, 4, 5));
    EXPECT_EQ(pcx.GetPixel(2, 0), RGB(3, 4, 5));
}

TEST(PcxReader, RefusedHeadersAndLayouts) {
    // The messages are compared word for word with what the reader raises.
    const std::string invalid = "Impossible de charger l'image. Format de fichier PCX ou SCR invalide ou inattendu.";
    const std::string color = "Format de couleur invalide dans le fichier PCX.";
    // Builds a file from a changed default header, with 64 zero data bytes and a zero 769-byte
    // tail.
    const auto with = [](std::function<void(Header&)> change) {
        Header h;
        change(h);
        return Pcx(h, std::vector<uint8_t>(64, 0), std::vector<uint8_t>(769, 0));
    };
    // The bytes are patched after building because Pcx always derives xMax from xMin and width.
    // Byte 4 is the low byte of xMin and byte 8 the low byte of xMax.
    std::vector<uint8_t> reversed = with([](Header&) {});
    reversed[8] = 0;  // x max 0 below x min 1
    reversed[4] = 1;
    // Width 9 at 8 bits needs 9 bytes per line, but the header gives 8.
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
        {with([](Header& h) { h.manufacturer = 11; }), invalid},
        {reversed, invalid},
        {with([](Header& h) { h.width = 9; h.bytesPerLine = 8; }), invalid},  // a line shorter than the width
        {with([](Header& h) { h.bits = 16; }), color},
        {with([](Header& h) { h.bits = 4; h.planes = 2; }), color},
        {with([](Header& h) { h.bits = 1; h.planes = 3; }), color},
        {with([](Header& h) { h.bits = 24; }), color},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        TPCXGraphic pcx;
        // A load that returns is a failure. An exception of any other type escapes the catch and
        // fails the test.
        try {
            Load(pcx, cases[i].first);
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.what(), cases[i].second);
        }
    }
    TPCXGraphic pcx;
    // All 100 bytes are 10, so the manufacturer byte matches, but the stream ends before 128
    // header bytes. That must raise a read error, not an invalid-graphic error.
    const std::vector<uint8_t> cut(100, 10);
    EXPECT_THROW(Load(pcx, cut), EReadError);
}

TEST(PcxReader, ContentTestAndRegistration) {
    std::vector<uint8_t> file = Pcx(Header{}, {1, 2, 3, 4}, std::vector<uint8_t>(769, 0));
    TBytesStream stream(file.data(), file.size());
    EXPECT_TRUE(TPCXGraphic::CanLoad(stream));
    // The content test must leave the stream where it started, whether it accepts or rejects.
    EXPECT_EQ(stream.Position(), 0);
    file[1] = 4;  // no such version
    TBytesStream other(file.data(), file.size());
    EXPECT_FALSE(TPCXGraphic::CanLoad(other));
    EXPECT_EQ(other.Position(), 0);

    // Loading by extension only works between InitializeFileFormats and FinalizeFileFormats.
    InitializeFileFormats();
    const std::string dir = test::TempDir();
    // Restores a valid version so that each extension loads.
    file[1] = 5;
    for (const char* extension : {"pcx", "pcc", "scr"}) {
        test::WriteFile(dir + "/a." + extension, file);
        TPicture picture;
        picture.LoadFromFile(dir + "/a." + extension);
        // Each extension must choose the PCX reader as the picture's graphic class.
        EXPECT_NE(dynamic_cast<TPCXGraphic*>(picture.Graphic()), nullptr) << extension;
    }
    FinalizeFileFormats();
}

} // namespace
} // namespace vermaline
