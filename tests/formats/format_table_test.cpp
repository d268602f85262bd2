// Tests generated from the format table: every class it registers reads a small file of its
// format cut at every length without anything but the system's error, refuses a header that
// announces a picture beyond the limits, and has a content test that keeps the stream's position,
// accepts its own file and refuses the others'. A class added to the table without a sample here
// fails the first test.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formats/format_table.h"
#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "base/exceptions.h"
#include "platform/system/stream.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Seed(const std::string& name) { return test::ReadFile(std::string(VERMALINE_SOURCE_DIR) + "/fuzz/seeds/" + name); }

void PutLe16(Bytes& b, size_t at, uint32_t v) { b.at(at) = uint8_t(v), b.at(at + 1) = uint8_t(v >> 8); }
void PutLe32(Bytes& b, size_t at, uint32_t v) { PutLe16(b, at, v & 0xFFFF), PutLe16(b, at + 2, v >> 16); }
void PutBe16(Bytes& b, size_t at, uint32_t v) { b.at(at) = uint8_t(v >> 8), b.at(at + 1) = uint8_t(v); }
void PutBe32(Bytes& b, size_t at, uint32_t v) { PutBe16(b, at, v >> 16), PutBe16(b, at + 2, v & 0xFFFF); }
uint32_t Le32(const Bytes& b, size_t at) { return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | uint32_t(b.at(at + 3)) << 24; }
uint16_t Le16(const Bytes& b, size_t at) { return uint16_t(b.at(at) | b.at(at + 1) << 8); }

// A Paint Shop Pro 5 file of 6 × 4 uncompressed RGB pixels, laid out as the format's
// documentation gives it (no peer writes the format): the header, the image attributes block and
// a layer bank of one layer with three channels.
Bytes PspSample() {
    test::LeBytes file;
    const std::string signature = "Paint Shop Pro Image File\n\x1a";
    file.raw(Bytes(signature.begin(), signature.end())).zeros(32 - signature.size()).u16(5).u16(0);
    const auto block = [](test::LeBytes& out, uint16_t id, const Bytes& body) {
        out.raw({'~', 'B', 'K', 0}).u16(id).u32(uint32_t(body.size())).raw(body);
    };
    test::LeBytes attributes;
    attributes.u32(46).u32(6).u32(4).zeros(8).u8(1).u16(0).u16(24).u16(3).u32(1u << 24).u8(0).u32(0).u32(0).u16(1).u32(0);
    block(file, 0, attributes.data);
    test::LeBytes layer;
    const std::string name = "Calque";
    layer.u32(uint32_t(4 + 2 + name.size() + 115)).u16(uint16_t(name.size())).raw(Bytes(name.begin(), name.end()));
    layer.u8(1).zeros(114).u32(8).u16(1).u16(3);
    for (uint16_t channel = 1; channel <= 3; ++channel) {
        Bytes plane(24);
        for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i * 37 + channel * 80);
        test::LeBytes body;
        body.u32(16).u32(24).u32(24).u16(0).u16(channel).raw(plane);
        block(layer, 5, body.data);
    }
    test::LeBytes bank;
    block(bank, 4, layer.data);
    block(file, 3, bank.data);
    return file.data;
}

// The header's size fields of a TIFF at base set to 65535 × 65535.
void OversizeTiff(Bytes& b, size_t base) {
    const size_t ifd = base + Le32(b, base + 4);
    for (size_t i = 0, n = Le16(b, ifd); i < n; ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        if (Le16(b, entry) != 256 && Le16(b, entry) != 257) continue;
        if (Le16(b, entry + 2) == 3) PutLe16(b, entry + 8, 65535);
        else PutLe32(b, entry + 8, 65535);
    }
}

// What the test needs of each class of the table. Oversize turns the sample into one whose header
// announces more than 2^28 pixels; it is empty where tests/formats/bombs_test.cpp already has
// that file (its row named in OversizeNote) or where the format cannot announce a size.
struct Sample {
    const char* ClassName;
    // The folders of fuzz/seeds/ whose files are of the format, besides the sample.
    std::vector<const char*> SeedFolders;
    std::function<Bytes()> Make;
    std::function<void(Bytes&)> Oversize;
    const char* OversizeNote = "";
    // False for a format without any signature, whose content test accepts nothing.
    bool Recognised = true;
};

void PrintTo(const Sample& sample, std::ostream* os) { *os << sample.ClassName; }

std::vector<Sample> Samples() {
    return {
        {"TBitmap", {"bmp"}, [] { return Seed("bmp/rgb24.bmp"); }, nullptr, "bombs_test bmp_header"},
        // An icon of one PNG image: the PNG's header announces the size (its CRC made right).
        {"TIcon", {"ico"}, [] { return Seed("ico/png_entries.ico"); },
         [](Bytes& b) {
             const size_t png = Le32(b, 6 + 12);
             PutBe32(b, png + 16, 65536), PutBe32(b, png + 20, 32768);
             PutBe32(b, png + 29, uint32_t(crc32(0, &b.at(png + 12), 17)));
         }},
        {"TMetafile", {"wmf", "emf"}, [] { return Seed("wmf/bitmap.wmf"); }, nullptr,
         "a metafile is drawing records: loading allocates no picture, the drawing step checks its target's size"},
        {"TJPEGImage", {"jpeg"}, [] { return Seed("jpeg/grey.jpg"); },
         [](Bytes& b) {
             for (size_t at = 2; at + 9 < b.size(); ++at)
                 if (b[at] == 0xFF && b[at + 1] >= 0xC0 && b[at + 1] <= 0xC2) {
                     // libjpeg's own ceiling is 65500 a side.
                     PutBe16(b, at + 5, 65000), PutBe16(b, at + 7, 65000);
                     return;
                 }
             FAIL() << "no start-of-frame marker";
         }},
        {"TTargaGraphic", {"targa"}, [] { return Seed("targa/grey_alpha.tga"); }, nullptr, "bombs_test targa_header"},
        {"TTIFFGraphic", {"tiff"}, [] { return Seed("tiff/pil_bilevel_group4.tif"); }, nullptr, "bombs_test tiff_header"},
        // The TIFF preview of an EPS file: its offset is at byte 20 of the binary header.
        {"TEPSGraphic", {"eps"}, [] { return Seed("eps/preview_g4.eps"); }, [](Bytes& b) { OversizeTiff(b, Le32(b, 20)); }},
        {"TPCXGraphic", {"pcx"}, [] { return Seed("pcx/rgb.pcx"); }, nullptr, "bombs_test pcx_header"},
        // The active window: left, right, bottom, top.
        {"TRLAGraphic", {"rla"}, [] { return Seed("rla/wide.rla"); },
         [](Bytes& b) { PutBe16(b, 8, 0x8000), PutBe16(b, 10, 0x7FFF), PutBe16(b, 12, 0x8000), PutBe16(b, 14, 0x7FFF); }},
        {"TSGIGraphic", {"sgi"}, [] { return Seed("sgi/grey.sgi"); }, nullptr, "bombs_test sgi_header"},
        {"TPSDGraphic", {"psd"}, [] { return Seed("psd/grey.psd"); }, nullptr, "bombs_test psd_header"},
        {"TPPMGraphic", {"ppm"}, [] { return Seed("ppm/raw.ppm"); }, nullptr, "bombs_test ppm_header"},
        {"TAutodeskGraphic", {"autodesk"}, [] { return Seed("autodesk/image.cel"); }, [](Bytes& b) { PutLe16(b, 2, 65535), PutLe16(b, 4, 65535); }},
        {"TPCDGraphic", {"pcd"}, [] { return Seed("pcd/header.pcd"); }, nullptr, "Photo-CD images have fixed sizes"},
        // A Dr. Halo file begins with its width and height: nothing to recognise it by.
        {"TCUTGraphic", {"cut"}, [] { return Seed("cut/image.cut"); }, [](Bytes& b) { PutLe16(b, 0, 65535), PutLe16(b, 2, 65535); }, "", false},
        {"TPSPGraphic", {}, PspSample, [](Bytes& b) { PutLe32(b, 50, 65536), PutLe32(b, 54, 32768); }},
        {"TPNGGraphic", {"png"}, [] { return Seed("png/rgb.png"); }, nullptr, "bombs_test png_header"},
        {"TGIFImage", {"gif"}, [] { return Seed("gif/transparent.gif"); }, nullptr, "bombs_test gif_header"},
    };
}

// The first line of each class in the table (the one with its content test).
const TFormatRegistration& Line(const std::string& className) {
    for (const TFormatRegistration& row : FormatTable())
        if (row.ImageClass->ClassName == className && row.ContentTest != nullptr) return row;
    throw std::runtime_error("no line with a content test for " + className);
}

// Loads the bytes with a new graphic of the class and draws it, which decodes what loading left
// for later; "" when it loaded, else the system's message. Anything else escapes.
std::string LoadAndDraw(const TFormatRegistration& row, const Bytes& bytes) {
    TBytesStream stream(bytes.data(), bytes.size());
    std::unique_ptr<TGraphic> graphic = row.ImageClass->Create();
    try {
        graphic->LoadFromStream(stream);
        TBitmap target(16, 16, TPixelFormat::pf24bit);
        target.Canvas().StretchDraw(Rect(0, 0, 16, 16), *graphic);
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

TEST(FormatTable, EveryClassHasASampleAndItsLineATest) {
    std::set<std::string> classes, sampled;
    for (const TFormatRegistration& row : FormatTable()) classes.insert(row.ImageClass->ClassName);
    for (const Sample& sample : Samples()) sampled.insert(sample.ClassName);
    EXPECT_EQ(classes, sampled);
    for (const std::string& name : classes) EXPECT_NO_THROW(Line(name)) << name;
}

// The module's start-up gives the icon class its PNG decoder, as the programs run.
class FormatSample : public ::testing::TestWithParam<Sample> {
protected:
    void SetUp() override { InitializeFileFormats(); }
    void TearDown() override { FinalizeFileFormats(); }
};

TEST_P(FormatSample, CutAtEveryLengthLoadsPartlyOrRaisesTheSystemsError) {
    const TFormatRegistration& row = Line(GetParam().ClassName);
    const Bytes sample = GetParam().Make();
    ASSERT_FALSE(sample.empty());
    int loaded = 0;
    for (size_t length = 0; length < sample.size(); ++length)
        loaded += LoadAndDraw(row, Bytes(sample.begin(), sample.begin() + std::ptrdiff_t(length))).empty();
    RecordProperty("truncated_lengths_loaded", loaded);
}

TEST_P(FormatSample, AHeaderBeyondTheLimitsIsRefused) {
    if (!GetParam().Oversize) GTEST_SKIP() << GetParam().OversizeNote;
    const TFormatRegistration& row = Line(GetParam().ClassName);
    Bytes bytes = GetParam().Make();
    ASSERT_EQ(LoadAndDraw(row, bytes), "");  // so the refusal is the new size's
    GetParam().Oversize(bytes);
    const std::string message = LoadAndDraw(row, bytes);
    EXPECT_NE(message, "");
    RecordProperty("message", message);
}

// The files of a class: its sample and its seeds.
std::vector<std::pair<std::string, Bytes>> Files(const Sample& sample) {
    std::vector<std::pair<std::string, Bytes>> files{{"sample", sample.Make()}};
    for (const char* folder : sample.SeedFolders)
        for (const std::string& name : test::ListFolder(std::string(VERMALINE_SOURCE_DIR) + "/fuzz/seeds/" + folder))
            if (!name.ends_with(".txt")) files.emplace_back(std::string(folder) + "/" + name, Seed(std::string(folder) + "/" + name));
    return files;
}

// Content tests that accept a file of another class: the tests of formats without a signature
// check that a header is plausible, and some files of other formats are. An enhanced metafile
// begins 01 00 00 00, which reads as a Targa header: a one-byte identifier, no colour map, type 0.
const std::set<std::pair<std::string, std::string>> kKnownOverlaps = {{"TTargaGraphic", "emf/bitmap.emf"}};

TEST_P(FormatSample, ContentTestKeepsThePositionAcceptsItsOwnFilesAndRefusesTheOthers) {
    const TFormatRegistration& row = Line(GetParam().ClassName);
    for (const Sample& other : Samples())
        for (const auto& [name, file] : Files(other)) {
            SCOPED_TRACE(std::string(other.ClassName) + " " + name);
            // Placed after three other bytes, so a test that reads from the start of the stream
            // instead of its position fails too.
            Bytes bytes = {'x', 'y', 'z'};
            bytes.insert(bytes.end(), file.begin(), file.end());
            TBytesStream stream(bytes.data(), bytes.size());
            stream.SetPosition(3);
            const bool own = std::string(other.ClassName) == GetParam().ClassName && GetParam().Recognised;
            const bool overlap = kKnownOverlaps.count({GetParam().ClassName, name}) > 0;
            EXPECT_EQ(row.ContentTest(stream), own || overlap);
            EXPECT_EQ(stream.Position(), 3);
        }
}

INSTANTIATE_TEST_SUITE_P(Table, FormatSample, ::testing::ValuesIn(Samples()),
                         [](const ::testing::TestParamInfo<Sample>& info) { return std::string(info.param.ClassName); });

} // namespace
} // namespace vermaline
