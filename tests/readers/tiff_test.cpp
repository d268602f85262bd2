// The TIFF reader against Pillow: files made by Pillow, tiffcp and ImageMagick in every layout,
// compression, byte order, strip and tile arrangement load with Pillow's pixels; the IFD queries
// and the refusals on small hand-made files.
#include "readers/tiff/tiff.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "platform/system/stream.h"
#include "tests/readers/fixture_builder.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using test::LeBytes;
using test::ListFolder;
using test::MagickDecode;
using test::MaxDifference;
using test::PillowDecode;
using test::Run;
using test::TempDir;
using test::ToRgba;
using Bytes = std::vector<uint8_t>;

const std::string& Fixtures() {
    static const std::string folder = [] {
        const std::string dir = TempDir();
        const std::string script = std::string(VERMALINE_SOURCE_DIR) + "/tests/readers/tiff_fixtures.py";
        EXPECT_EQ(Run("/usr/bin/python3 '" + script + "' '" + dir + "'"), 0);
        return dir;
    }();
    return folder;
}

std::unique_ptr<TTIFFGraphic> Load(const std::string& path) { return test::LoadPath<TTIFFGraphic>(path); }
std::unique_ptr<TTIFFGraphic> Load(const Bytes& bytes) { return test::LoadBytes<TTIFFGraphic>(bytes); }

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// libtiff's own RGB image of a file (tiff2rgba), through Pillow; nullopt when either fails.
std::optional<test::RgbaImage> LibtiffDecode(const std::string& path) {
    const std::string rgb = TempDir() + "/libtiff_rgb.tif";
    if (Run("tiff2rgba -n -c none '" + path + "' '" + rgb + "'") != 0) return std::nullopt;
    return PillowDecode(rgb);
}

// Every fixture loads with Pillow's pixels; JPEG within 2 levels. Pillow reads no subsampled
// YCbCr but JPEG's, libtiff does.
TEST(TIFFReader, LoadsWhatPillowLoads) {
    const std::vector<std::string> names = ListFolder(Fixtures());
    ASSERT_GT(names.size(), 100u);
    for (const std::string& name : names) {
        const std::string path = Fixtures() + "/" + name;
        // Pillow clips 16-bit grey to 8 bits, does not read back its YCbCr files and reads
        // L*a*b* as it is stored.
        const bool magick = Contains(name, "grey16") || Contains(name, "ycbcr") || Contains(name, "lab");
        const auto expected = Contains(name, "ycbcrsub") ? LibtiffDecode(path) : magick ? MagickDecode(path) : PillowDecode(path);
        if (!expected) {
            ADD_FAILURE() << name << ": no reference pixels";
            continue;
        }
        std::unique_ptr<TTIFFGraphic> image;
        try {
            image = Load(path);
        } catch (const Exception& e) {
            ADD_FAILURE() << name << ": " << e.what();
            continue;
        }
        // JPEG within 2 levels; YCbCr within the rounding of two conversions, video-range YCbCr
        // within 3 (its codes are rescaled to whole codes first; libtiff keeps the fractions).
        // Premultiplied colours within the rounding of their conversion. L*a*b* within 20:
        // ImageMagick reads a negative a* or b* one unit too high (191, that is -65, as -64) and
        // rounds L*a*b* to 8 bits once more before its conversion; its conversion of the same
        // L*a*b* values agrees within 1 (RowLab.AgreesWithImageMagick, TIFFReader.LabEncodings).
        const int tolerance = Contains(name, "jpeg")                                  ? 2
                            : Contains(name, "video")                                 ? 3
                            : Contains(name, "lab")                                   ? 20
                            : Contains(name, "ycbcr") || Contains(name, "associated") ? 1
                                                                                      : 0;
        EXPECT_LE(MaxDifference(ToRgba(*image), *expected, image->AlphaChannel()), tolerance) << name;
    }
}

// Our own writer's files from before its Software text ended in a zero byte (count 10, the
// directory at an odd offset) keep loading with Pillow's pixels.
TEST(TIFFReader, OurWritersEarlierFilesLoad) {
    const std::string folder = std::string(VERMALINE_SOURCE_DIR) + "/tests/data/tiff_before_terminating_zero";
    for (const char* name : {"rgb.tif", "palette8.tif"}) {
        const std::string path = folder + "/" + name;
        const auto expected = PillowDecode(path);
        ASSERT_TRUE(expected) << name;
        const auto image = Load(path);
        EXPECT_EQ(image->Width(), 5) << name;
        EXPECT_EQ(MaxDifference(ToRgba(*image), *expected, image->AlphaChannel()), 0) << name;
    }
}

// ---- Hand-made files ----------------------------------------------------------------------

struct Tag {
    uint16_t code;
    uint16_t type;  // 1 BYTE, 7 UNDEFINED, 3 SHORT, 4 LONG, 5 RATIONAL, 10 SRATIONAL, 11 FLOAT, 12 DOUBLE
    std::vector<uint64_t> values;
};

// A TIFF file: pixel data at offset 8, then one IFD per tag list (chained), each entry's values
// inline when they fit, else after the IFD.
Bytes MakeTIFF(bool big, const std::vector<std::vector<Tag>>& ifds, const Bytes& pixels) {
    Bytes out;
    const auto put = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * (big ? bytes - 1 - i : i))));
    };
    const auto size = [](uint16_t type) { return type == 1 || type == 7 ? 1 : type == 3 ? 2 : type == 4 || type == 11 ? 4 : 8; };
    out.push_back(big ? 'M' : 'I');
    out.push_back(big ? 'M' : 'I');
    put(42, 2);
    put(8 + pixels.size(), 4);
    out.insert(out.end(), pixels.begin(), pixels.end());
    for (size_t n = 0; n < ifds.size(); ++n) {
        const std::vector<Tag>& tags = ifds[n];
        const size_t start = out.size();
        size_t extra = start + 2 + 12 * tags.size() + 4;
        Bytes tail;
        put(tags.size(), 2);
        for (const Tag& tag : tags) {
            put(tag.code, 2);
            put(tag.type, 2);
            put(tag.values.size(), 4);
            const int bytes = size(tag.type);
            const auto value = [&](uint64_t v) {
                if (bytes == 8 && tag.type != 12) {
                    put(v >> 32, 4);
                    put(v & 0xFFFFFFFF, 4);
                } else {
                    put(v, bytes);
                }
            };
            if (bytes * tag.values.size() <= 4) {
                for (uint64_t v : tag.values) value(v);
                for (size_t i = bytes * tag.values.size(); i < 4; ++i) out.push_back(0);
            } else {
                put(extra + tail.size(), 4);
                Bytes saved;
                saved.swap(out);
                for (uint64_t v : tag.values) value(v);
                tail.insert(tail.end(), out.begin(), out.end());
                out.swap(saved);
            }
        }
        put(n + 1 < ifds.size() ? extra + tail.size() : 0, 4);
        out.insert(out.end(), tail.begin(), tail.end());
    }
    return out;
}

// A grey 8-bit image of w × h in one strip at offset 8, with further or other tags.
std::vector<Tag> GreyTags(uint32_t w, uint32_t h, std::vector<Tag> more = {}) {
    std::vector<Tag> tags{{256, 3, {w}}, {257, 3, {h}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}},
                          {273, 4, {8}}, {277, 3, {1}}, {279, 4, {w * h}}};
    for (const Tag& tag : more) {
        std::erase_if(tags, [&](const Tag& t) { return t.code == tag.code; });
        tags.push_back(tag);
    }
    return tags;
}

uint64_t Rational(uint32_t n, uint32_t d) { return (uint64_t(n) << 32) | d; }

TEST(TIFFReader, ImageIndexSelectsTheIFD) {
    const Bytes file = MakeTIFF(false, {GreyTags(3, 2), GreyTags(5, 1)}, Bytes(6, 7));
    TTIFFGraphic image;
    TMemoryStream stream(file);
    ASSERT_TRUE(image.ReadImageProperties(stream, 1));
    EXPECT_EQ(image.ImageProperties.ImageWidth, 5u);
    EXPECT_EQ(image.ImageProperties.ImageHeight, 1u);
    stream.SetPosition(0);
    EXPECT_FALSE(image.ReadImageProperties(stream, 2));
    stream.SetPosition(0);
    ASSERT_TRUE(image.ReadImageProperties(stream, 0));
    EXPECT_EQ(image.ImageProperties.ImageWidth, 3u);
}

TEST(TIFFReader, TagQueriesInBothByteOrders) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big);
        const std::vector<Tag> tags = GreyTags(
            2, 2,
            {{262, 3, {6}}, {277, 3, {3}}, {530, 3, {2, 1}}, {282, 5, {Rational(300, 0)}}, {283, 10, {Rational(uint32_t(-150), 2)}},
             {318, 12, {std::bit_cast<uint64_t>(0.3127)}}, {319, 11, {std::bit_cast<uint32_t>(0.64f)}}, {297, 3, {4, 9}},
             {254, 1, {1, 2, 3}}});
        const Bytes file = MakeTIFF(big, {tags}, Bytes(12, 0));
        TTIFFGraphic image;
        TMemoryStream stream(file);
        ASSERT_TRUE(image.ReadImageProperties(stream, 0));
        EXPECT_EQ(image.ImageProperties.ChromaSubsampling, (TByteArray{2, 1}));
        EXPECT_EQ(image.ImageProperties.ResolutionX, 0.0f);  // zero denominator
        EXPECT_EQ(image.ImageProperties.ResolutionY, -75.0f);
        EXPECT_NEAR(image.GetFloatValue(stream, 318, 0), 0.3127f, 1e-6);
        EXPECT_FLOAT_EQ(image.GetFloatValue(stream, 319, 0), 0.64f);
        EXPECT_EQ(image.GetValue(297, 0), 4u | (9u << 16));  // count 2: the value field
        TCardinalArray pages;
        image.GetValueList(stream, 297, pages);
        EXPECT_EQ(pages, (TCardinalArray{4, 9}));
        TByteArray bytes;
        image.GetValueList(stream, 254, bytes);
        EXPECT_EQ(bytes, (TByteArray{1, 2, 3}));
        TFloatArray floats;
        image.GetValueList(stream, 297, floats);
        EXPECT_EQ(floats, (TFloatArray{4, 9}));
        uint32_t index;
        EXPECT_FALSE(image.FindTag(300, index));
        EXPECT_EQ(image.IFDEntries[index].TagCode, 318);  // the insertion point
        EXPECT_EQ(image.GetValue(300, 77), 77u);
    }
}

TEST(TIFFReader, FieldTypeSizes) {
    const std::vector<uint32_t> sizes{0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    for (uint16_t type = 0; type < sizes.size(); ++type) EXPECT_EQ(TIFFFieldTypeSize(type), sizes[type]) << type;
}

TEST(TIFFReader, CompressionsWithoutDecoderAreRefused) {
    for (const uint32_t compression : {34661u, 32766u, 12345u}) {
        const Bytes file = MakeTIFF(false, {GreyTags(2, 2, {{259, 3, {compression}}})}, Bytes(4, 0));
        try {
            Load(file);
            ADD_FAILURE() << compression;
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), "Impossible de charger l'image. Ce procédé de compression n'est pas pris en charge dans les fichiers TIF/TIFF.");
        }
    }
}

std::string LoadError(const Bytes& file) {
    try {
        Load(file);
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

TEST(TIFFReader, DamagedFilesRaiseTheirMessages) {
    // A one-sample RGB image; a colour map shorter than 3 × 2^bits; no width.
    EXPECT_EQ(LoadError(MakeTIFF(false, {GreyTags(2, 2, {{262, 3, {2}}})}, Bytes(4, 0))),
              "Format de couleur invalide dans le fichier TIF/TIFF.");
    EXPECT_EQ(LoadError(MakeTIFF(false, {GreyTags(2, 2, {{262, 3, {3}}, {320, 3, std::vector<uint64_t>(700, 0)}})}, Bytes(4, 0))),
              "Impossible de charger l'image. La palette du fichier TIF/TIFF est invalide.");
    EXPECT_EQ(LoadError(MakeTIFF(false, {GreyTags(0, 2)}, Bytes(4, 0))),
              "Impossible de charger l'image. Format de fichier TIF/TIFF invalide ou inattendu.");
    // Floating point of 8 bits; indices of 16 bits; signed indices.
    EXPECT_EQ(LoadError(MakeTIFF(false, {GreyTags(2, 2, {{339, 3, {3}}})}, Bytes(4, 0))),
              "Format de couleur invalide dans le fichier TIF/TIFF.");
    EXPECT_EQ(LoadError(MakeTIFF(false, {GreyTags(2, 2, {{262, 3, {3}}, {258, 3, {16}}, {320, 3, std::vector<uint64_t>(3 << 16, 0)}})}, Bytes(8, 0))),
              "Format de couleur invalide dans le fichier TIF/TIFF.");
    EXPECT_EQ(LoadError(MakeTIFF(false, {GreyTags(2, 2, {{262, 3, {3}}, {339, 3, {2}}, {320, 3, std::vector<uint64_t>(768, 0)}})}, Bytes(4, 0))),
              "Format de couleur invalide dans le fichier TIF/TIFF.");
}

// An IFD entry whose values lie past the end of the file, or whose count claims more values
// than the file holds, gives the stream-read message, in either byte order: the strip offsets of
// a tiffcp file (one row a strip, so the offsets are stored apart from the entry) pointed past
// the end, their count raised, and the file cut inside them.
TEST(TIFFReader, EntriesReachingPastTheFileRaiseTheReadError) {
    const std::string grey = TempDir() + "/entries_grey.pgm", source = TempDir() + "/entries_grey.tif";
    ASSERT_EQ(test::Run("convert -size 6x5 gradient: -depth 8 '" + grey + "' && convert '" + grey + "' '" + source + "'"), 0);
    for (const char* order : {"-L", "-B"}) {
        SCOPED_TRACE(order);
        const std::string path = TempDir() + "/entries" + order + ".tif";
        ASSERT_EQ(test::Run(std::string("tiffcp -c none -r 1 ") + order + " '" + source + "' '" + path + "'"), 0);
        const Bytes file = test::ReadFile(path);
        ASSERT_EQ(Load(file)->Width(), 6);
        // The file's own reading of the header and the strip offsets' entry.
        const bool big = file[0] == 'M';
        const auto get = [&](size_t at, int bytes) {
            uint32_t v = 0;
            for (int i = 0; i < bytes; ++i) v |= uint32_t(file.at(at + i)) << (8 * (big ? bytes - 1 - i : i));
            return v;
        };
        const auto put = [&](Bytes& bytes, size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) bytes.at(at + i) = uint8_t(v >> (8 * (big ? 3 - i : i)));
        };
        const size_t ifd = get(4, 4);
        size_t entry = 0;
        for (size_t i = 0; i < get(ifd, 2); ++i)
            if (get(ifd + 2 + 12 * i, 2) == 273) entry = ifd + 2 + 12 * i;
        ASSERT_NE(entry, 0u);
        ASSERT_EQ(get(entry + 4, 4), 5u);
        const uint32_t values = get(entry + 8, 4);

        const std::string message = "Erreur de lecture du flux dans le fichier TIF/TIFF.";
        Bytes past = file;
        put(past, entry + 8, uint32_t(file.size()) + 16);
        EXPECT_EQ(LoadError(past), message);
        put(past, entry + 8, 0xFFFFFFF0u);
        EXPECT_EQ(LoadError(past), message);
        Bytes lying = file;
        put(lying, entry + 4, 0x40000000u);
        EXPECT_EQ(LoadError(lying), message);
        if (values > ifd) {
            // tiffcp puts the values after the IFD: the file is cut inside them.
            const Bytes cut(file.begin(), file.begin() + values + 6);
            EXPECT_EQ(LoadError(cut), message);
        }
    }
}

TEST(TIFFReader, SubsampledYCbCrOutsideWhatDataUnitsAllow) {
    // Factors other than 1, 2, 4 and vertical above horizontal: the colour manager's messages;
    // 16-bit samples, the predictor over data units and subsampled JPEG planes: the format
    // message.
    const auto ycbcr = [](std::vector<uint64_t> factors, const std::vector<Tag>& more = {}) {
        std::vector<Tag> tags{{262, 3, {6}}, {277, 3, {3}}, {258, 3, {8, 8, 8}}, {530, 3, factors}};
        tags.insert(tags.end(), more.begin(), more.end());
        return MakeTIFF(false, {GreyTags(4, 2, tags)}, Bytes(24, 0));
    };
    EXPECT_EQ(LoadError(ycbcr({3, 1})), "Subsampling value is invalid. Allowed are 1, 2 and 4.");
    EXPECT_EQ(LoadError(ycbcr({1, 2})), "Vertical subsampling value must be <= horizontal subsampling value.");
    EXPECT_EQ(LoadError(ycbcr({2, 2}, {{258, 3, {16, 16, 16}}})), "Format de couleur invalide dans le fichier TIF/TIFF.");
    EXPECT_EQ(LoadError(ycbcr({2, 2}, {{259, 3, {8}}, {317, 3, {2}}})), "Format de couleur invalide dans le fichier TIF/TIFF.");
    EXPECT_EQ(LoadError(ycbcr({2, 2}, {{317, 3, {2}}})), "");
    // JPEG in separate planes with subsampled chroma planes (which would need enlarging).
    EXPECT_EQ(LoadError(ycbcr({2, 2}, {{259, 3, {7}}, {284, 3, {2}}})), "Format de couleur invalide dans le fichier TIF/TIFF.");
}

TEST(TIFFReader, ShortAndUncountedStrips) {
    // Three rows in one strip whose data stops after four bytes: the rest is black (zero), not
    // old memory. Without StripByteCounts an uncompressed strip takes its computed size, and
    // without RowsPerStrip one strip holds every row.
    std::vector<Tag> tags = GreyTags(2, 3);
    std::erase_if(tags, [](const Tag& t) { return t.code == 279; });
    tags.push_back({279, 4, {4}});
    const Bytes pixels{10, 20, 30, 40, 50, 60};
    auto image = Load(MakeTIFF(false, {tags}, pixels));
    EXPECT_EQ(image->ScanLine(1)[1], 40);
    EXPECT_EQ(image->ScanLine(2)[0], 0);
    std::erase_if(tags, [](const Tag& t) { return t.code == 279; });
    image = Load(MakeTIFF(false, {tags}, pixels));
    EXPECT_EQ(image->ScanLine(2)[1], 60);
}

TEST(TIFFReader, ExtraSamples) {
    // RGB with a fourth sample: associated alpha (colours premultiplied) and unassociated alpha
    // give straight alpha in a 32-bit bitmap; a sample of unspecified meaning is left out.
    struct Case {
        uint64_t kind;
        Bytes pixels;  // blue, green, red (, alpha) of the two pixels
    };
    // 100 × 255 / 128 = 199.2, 50 × 255 / 128 = 99.6, 25 × 255 / 128 = 49.8, rounded.
    for (const Case& c : {Case{1, {50, 100, 199, 128, 30, 20, 10, 255}}, Case{2, {25, 50, 100, 128, 30, 20, 10, 255}},
                          Case{0, {25, 50, 100, 30, 20, 10}}}) {
        SCOPED_TRACE(c.kind);
        const Bytes pixels{100, 50, 25, 128, 10, 20, 30, 255};
        const std::vector<Tag> tags{{256, 3, {2}}, {257, 3, {1}}, {258, 3, {8, 8, 8, 8}}, {259, 3, {1}}, {262, 3, {2}},
                                    {273, 4, {8}}, {277, 3, {4}}, {279, 4, {8}}, {338, 3, {c.kind}}};
        auto image = Load(MakeTIFF(false, {tags}, pixels));
        const bool alpha = c.kind != 0;
        EXPECT_EQ(image->ImageProperties.SampleCount, alpha ? 4 : 3);
        EXPECT_EQ(image->ImageProperties.PixelBits, alpha ? 32 : 24);
        EXPECT_EQ(image->AlphaChannel(), alpha);
        const uint8_t* row = image->ScanLine(0);
        EXPECT_EQ(Bytes(row, row + c.pixels.size()), c.pixels);
    }
}

TEST(TIFFReader, WithoutCompressionTagTheDataIsUncompressed) {
    std::vector<Tag> tags = GreyTags(2, 2);
    std::erase_if(tags, [](const Tag& t) { return t.code == 259; });
    auto image = Load(MakeTIFF(false, {tags}, Bytes{10, 20, 30, 40}));
    EXPECT_EQ(image->ImageProperties.CompressionKind, TCompressionType::ctNone);
    EXPECT_EQ((Bytes{image->ScanLine(0)[0], image->ScanLine(0)[1], image->ScanLine(1)[0], image->ScanLine(1)[1]}),
              (Bytes{10, 20, 30, 40}));
}

TEST(TIFFReader, SignedSamplesOffsetByHalfTheirRange) {
    // The most negative value is black, 0 the middle grey, the largest white, at every width and
    // in both byte orders: 8-bit grey, 32-bit grey, 16-bit RGB.
    struct Case {
        bool big;
        unsigned bits;
        unsigned samples;
        Bytes pixels;  // three pixels: minimum, 0, maximum
    };
    const Bytes expected{0, 128, 255};
    for (const Case& c : {Case{false, 8, 1, {0x80, 0x00, 0x7F}},
                          Case{true, 32, 1, {0x80, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}},
                          Case{false, 32, 1, {0, 0, 0, 0x80, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
                          Case{true, 16, 3, {0x80, 0, 0x80, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF}}}) {
        SCOPED_TRACE(c.bits);
        std::vector<uint64_t> bits(c.samples, c.bits);
        const std::vector<Tag> tags = GreyTags(3, 1, {{258, 3, bits}, {262, 3, {c.samples == 3 ? 2u : 1u}}, {277, 3, {c.samples}},
                                                      {279, 4, {c.pixels.size()}}, {339, 3, std::vector<uint64_t>(c.samples, 2)}});
        auto image = Load(MakeTIFF(c.big, {tags}, c.pixels));
        for (int x = 0; x < 3; ++x) EXPECT_EQ(image->GetPixel(x, 0), TColor(expected[x] * 0x010101u)) << x;
    }
}

TEST(TIFFReader, LabEncodings) {
    // The same colours in the CIE encoding (8: a* and b* signed), the ICC's (9: offset by 128)
    // and the ITU's (10: a* from -85 to 85 and b* from -75 to 125 over the codes), against
    // ImageMagick's conversion of the L*a*b* values they stand for.
    struct Colour {
        double L, a, b;
    };
    const std::vector<Colour> colours{{100, 0, 0}, {53.333, 80, 66}, {30, -40, 20}, {75, 10, -60}};
    const auto itu = [](double v, double low, double high) { return uint8_t(std::lround((v - low) * 255 / (high - low))); };
    for (const uint64_t photometric : {8u, 9u, 10u}) {
        SCOPED_TRACE(photometric);
        Bytes pixels;
        std::vector<Colour> stored;
        for (const Colour& c : colours) {
            const uint8_t l = uint8_t(std::lround(c.L * 2.55));
            uint8_t a, b;
            if (photometric == 10) {
                a = itu(c.a, -85, 85);
                b = itu(c.b, -75, 125);
                stored.push_back({l / 2.55, std::round(-85 + a * 170.0 / 255), std::round(-75 + b * 200.0 / 255)});
            } else {
                a = uint8_t(int(c.a) + (photometric == 9 ? 128 : 0));
                b = uint8_t(int(c.b) + (photometric == 9 ? 128 : 0));
                stored.push_back({l / 2.55, c.a, c.b});
            }
            pixels.insert(pixels.end(), {l, a, b});
        }
        const std::vector<Tag> tags = GreyTags(4, 1, {{258, 3, {8, 8, 8}}, {262, 3, {photometric}}, {277, 3, {3}}, {279, 4, {12}}});
        auto image = Load(MakeTIFF(false, {tags}, pixels));
        for (size_t x = 0; x < stored.size(); ++x) {
            const std::string rgb = test::Capture("convert -size 1x1 'xc:cielab(" + std::to_string(stored[x].L) + "," +
                                                  std::to_string(stored[x].a) + "," + std::to_string(stored[x].b) +
                                                  ")' -colorspace sRGB -depth 8 rgb:-");
            ASSERT_EQ(rgb.size(), 3u);
            const uint8_t* bgr = image->ScanLine(0) + 3 * x;
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(bgr[2 - c], uint8_t(rgb[c]), 1) << x << " " << c;
        }
    }
}

TEST(TIFFReader, PackedSamplesWithASkippedExtraSample) {
    // 4-bit grey, each pixel followed by a 4-bit sample of unspecified meaning: read sample by
    // sample, not a byte at a time. JPEG with such samples has nothing to gather whole bytes of.
    const std::vector<Tag> tags =
        GreyTags(2, 1, {{258, 3, {4, 4}}, {277, 3, {2}}, {279, 4, {2}}, {338, 3, {0}}});
    auto image = Load(MakeTIFF(false, {tags}, Bytes{0xF3, 0x07}));
    EXPECT_EQ(image->GetPixel(0, 0), TColor(0xFFFFFF));
    EXPECT_EQ(image->GetPixel(1, 0), TColor(0x000000));
    std::vector<Tag> jpeg = tags;
    jpeg.push_back({259, 3, {7}});
    std::erase_if(jpeg, [](const Tag& t) { return t.code == 259 && t.values[0] == 1; });
    EXPECT_EQ(LoadError(MakeTIFF(false, {jpeg}, Bytes{0xF3, 0x07})), "Format de couleur invalide dans le fichier TIF/TIFF.");
}

TEST(TIFFReader, ThunderScanStrip) {
    // 4-bit grey, 3 pixels a row: 9 1 2, then 3 and a run of 2.
    const Bytes codes{0xC9, 0xC1, 0xC2, 0xC3, 0x02};
    auto image = Load(MakeTIFF(false, {GreyTags(3, 2, {{258, 3, {4}}, {259, 3, {32809}}, {279, 4, {codes.size()}}})}, codes));
    EXPECT_EQ(image->PixelFormat(), TPixelFormat::pf4bit);
    EXPECT_EQ((Bytes{image->ScanLine(0)[0], image->ScanLine(0)[1], image->ScanLine(1)[0], image->ScanLine(1)[1]}),
              (Bytes{0x91, 0x20, 0x33, 0x30}));
}

// ---- JPEG strips ----------------------------------------------------------------------------

// A YCbCr JPEG-in-TIFF file whose one strip is a whole JPEG file made by ImageMagick (64 × 64,
// 2 × 2 chroma subsampling), with the strip's byte count and further tags as given.
Bytes JPEGTIFF(const Bytes& jpeg, uint64_t stripBytes, std::vector<Tag> more = {}) {
    std::vector<Tag> tags = GreyTags(64, 64, {{258, 3, {8, 8, 8}}, {259, 3, {7}}, {262, 3, {6}}, {277, 3, {3}}, {279, 4, {stripBytes}}});
    for (const Tag& tag : more) {
        std::erase_if(tags, [&](const Tag& t) { return t.code == tag.code; });
        tags.push_back(tag);
    }
    return MakeTIFF(false, {tags}, jpeg);
}

const Bytes& SmallJPEG() {
    static const Bytes jpeg = [] {
        const std::string path = TempDir() + "/small.jpg";
        EXPECT_EQ(test::Run("convert -seed 14 -size 64x64 plasma: -sampling-factor 2x2 -quality 90 '" + path + "'"), 0);
        return test::ReadFile(path);
    }();
    return jpeg;
}

TEST(TIFFReader, OldStyleJPEGInOneInterchangeStream) {
    // Compression 6 whose JPEGInterchangeFormat is a whole JPEG file (ImageMagick's, 2 x 2 chroma
    // subsampling), the strip pointing into it, against libtiff.
    const Bytes& jpeg = SmallJPEG();
    const uint64_t size = jpeg.size();
    const Bytes file = MakeTIFF(false, {GreyTags(64, 64, {{258, 3, {8, 8, 8}}, {259, 3, {6}}, {262, 3, {6}}, {277, 3, {3}},
                                                          {279, 4, {size}}, {513, 4, {8}}, {514, 4, {size}}, {530, 3, {2, 2}}})},
                                jpeg);
    const std::string path = TempDir() + "/ojpeg.tif";
    test::WriteFile(path, file);
    const auto expected = LibtiffDecode(path);
    ASSERT_TRUE(expected.has_value());
    const test::RgbaImage ours = ToRgba(*Load(file));
    double sum = 0;
    for (size_t i = 0; i < ours.rgba.size(); ++i)
        if (i % 4 != 3) sum += (double(ours.rgba[i]) - expected->rgba[i]) * (double(ours.rgba[i]) - expected->rgba[i]);
    EXPECT_GE(10 * std::log10(255.0 * 255.0 / (sum / (64 * 64 * 3))), 40.0);
}

TEST(TIFFReader, JPEGStripEndingEarlyWarns) {
    const Bytes& jpeg = SmallJPEG();
    auto whole = Load(JPEGTIFF(jpeg, jpeg.size()));
    std::vector<std::string> warnings;
    auto image = std::make_unique<TTIFFGraphic>();
    image->OnWarning = [&](const std::string& text) { warnings.push_back(text); };
    TMemoryStream stream(JPEGTIFF(jpeg, jpeg.size() / 2));
    image->LoadFromStream(stream);
    EXPECT_EQ(warnings, (std::vector<std::string>{"JPEG decompression error. Unexpected end of input."}));
    // The rows before the cut are those of the whole strip.
    EXPECT_EQ(std::vector<uint8_t>(image->ScanLine(0), image->ScanLine(0) + 48),
              std::vector<uint8_t>(whole->ScanLine(0), whole->ScanLine(0) + 48));
}

TEST(TIFFReader, JPEGHeaderChecks) {
    const Bytes& jpeg = SmallJPEG();
    const auto error = [&](std::vector<Tag> more) { return LoadError(JPEGTIFF(jpeg, jpeg.size(), std::move(more))); };
    EXPECT_EQ(error({{256, 3, {63}}}), "Improper JPEG strip/tile size.");
    EXPECT_EQ(error({{257, 3, {65}}}), "Improper JPEG strip/tile size.");
    EXPECT_EQ(error({{262, 3, {1}}, {277, 3, {1}}, {258, 3, {8}}}), "Improper JPEG component count.");
    EXPECT_EQ(error({{530, 3, {1, 1}}}), "Improper JPEG sampling factors.");
    EXPECT_EQ(error({{258, 3, {12, 12, 12}}}), "Format de couleur invalide dans le fichier TIF/TIFF.");
    // RGB of one or four samples a pixel: libjpeg gives three.
    EXPECT_EQ(error({{262, 3, {2}}, {277, 3, {1}}, {258, 3, {8}}}), "Format de couleur invalide dans le fichier TIF/TIFF.");
    EXPECT_EQ(error({{262, 3, {2}}, {277, 3, {4}}, {258, 3, {8, 8, 8, 8}}}), "Format de couleur invalide dans le fichier TIF/TIFF.");
    // A tables field holding a whole image, not tables only.
    std::vector<uint64_t> tables(jpeg.begin(), jpeg.end());
    EXPECT_EQ(error({{347, 7, tables}}), "Bogus JPEG tables field.");
    EXPECT_EQ(error({}), "");
}

} // namespace
} // namespace vermaline
