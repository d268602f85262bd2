// Paint Shop Pro reader. No program here writes these files, so the fixtures are built below from
// the format's published layout: a 36-byte header, then blocks ("~BK\0", block ID, for version 3
// an initial data length, the total length); version 4 and later put a chunk length before the
// general attributes, the palette count, the layer information, the layer's bitmap counts and
// each channel's sizes. Each test checks the pixels the fixture was built from.
#include <gtest/gtest.h>
#include <zlib.h>

#include "readers/paint_shop_pro.h"
#include "tests/readers/peer_fixtures.h"

namespace vermaline::test {
namespace {

// One channel block of a layer; PspFile packs data with the image's compression and writes both
// the packed size and data's own size as the unpacked length.
struct Channel {
    uint16_t bitmapType = 0;   // 0 the image, 1 a transparency mask…
    uint16_t channelType = 0;  // 0 composite, 1 red, 2 green, 3 blue
    std::vector<uint8_t> data; // uncompressed rows
};

// The type byte goes into the layer information, and each channel becomes a channel block (ID 5)
// inside this layer's block (ID 4).
struct Layer {
    uint8_t type = 0;  // version 3: 0 normal; later: 1 raster, 3 vector…
    std::vector<Channel> channels;
};

// PspFile turns this description into bytes: version 3 selects the older block headers and layer
// information, and any other version writes the chunk lengths. Depth 24 writes three planes and
// 2^24 colours; other depths write one plane and 2^depth colours.
struct PspImage {
    int version = 5;
    int width = 0;
    int height = 0;
    int depth = 24;
    // PspFile packs only for 1 and 2; any other value, 3 included, writes the channel bytes as
    // they are, so only the header's value differs.
    int compression = 0;  // 0 none, 1 run-length, 2 Deflate, 3 JPEG
    bool greyscale = false;
    double resolution = 72;
    uint8_t metric = 1;
    // Written per entry as blue, green, red and a zero byte, blue taken from the low byte.
    std::vector<uint32_t> palette;  // 0xRRGGBB entries; a palette block when not empty
    std::vector<Layer> layers;
};

// A count byte above 0x80 repeats the next byte count − 0x80 times, and a count up to 127 copies
// that many bytes. For {5, 5, 5, 5, 1, 2} the output is 0x84 5, then 2 1 2.
std::vector<uint8_t> RunLength(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < data.size();) {
        size_t run = 1;
        while (i + run < data.size() && run < 127 && data[i + run] == data[i]) ++run;
        // Runs of one or two bytes go out as literals instead.
        if (run >= 3) {
            out.push_back(uint8_t(0x80 + run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        // A literal ends just before the next three equal bytes, so the following pass packs them
        // as a run; k starts at 1, so a literal always holds at least one byte.
        size_t literal = std::min<size_t>(127, data.size() - i);
        for (size_t k = 1; k + 2 < literal; ++k)
            if (data[i + k] == data[i + k + 1] && data[i + k] == data[i + k + 2]) {
                literal = k;
                break;
            }
        out.push_back(uint8_t(literal));
        out.insert(out.end(), data.begin() + i, data.begin() + i + literal);
        i += literal;
    }
    return out;
}

// A zlib stream at level 9, sized first by compressBound and trimmed to what compress2 wrote. It
// uses EXPECT_EQ because an ASSERT cannot appear in a function that returns a value.
std::vector<uint8_t> Deflated(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(data.size());
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), 9), Z_OK);
    out.resize(size);
    return out;
}

// A block: identifier, ID, (version 3: initial data length), total length, then the body.
void PutBlock(LeBytes& out, int version, uint16_t id, const std::vector<uint8_t>& body) {
    // Here the version-3 initial data length equals the total length: both are the body's size.
    out.raw({'~', 'B', 'K', 0}).u16(id);
    if (version == 3) out.u32(static_cast<uint32_t>(body.size()));
    out.u32(static_cast<uint32_t>(body.size())).raw(body);
}

// The header is the signature padded to 32 bytes, the major version and a zero minor version, 36
// bytes in all. After it come the general attributes block (ID 0), a palette block (ID 2) when
// there is a palette, and the layer bank (ID 3) holding one layer block per layer.
std::vector<uint8_t> PspFile(const PspImage& image) {
    const int v = image.version;
    LeBytes file;
    std::string signature = "Paint Shop Pro Image File\n\x1a";
    file.raw(std::vector<uint8_t>(signature.begin(), signature.end())).zeros(32 - signature.size());
    file.u16(v).u16(0);

    LeBytes attributes;
    // The chunk length counts itself: 4 plus the 42 bytes of attributes written below make 46.
    if (v >= 4) attributes.u32(46);
    uint64_t resolutionBits;
    // The resolution is stored as the double's eight bytes, low 32 bits first.
    std::memcpy(&resolutionBits, &image.resolution, 8);
    attributes.u32(image.width).u32(image.height).u32(uint32_t(resolutionBits)).u32(uint32_t(resolutionBits >> 32));
    attributes.u8(image.metric).u16(image.compression).u16(image.depth).u16(image.depth == 24 ? 3 : 1);
    attributes.u32(image.depth == 24 ? 1u << 24 : 1u << image.depth).u8(image.greyscale ? 1 : 0).u32(0);
    attributes.u32(0).u16(static_cast<unsigned>(image.layers.size())).u32(0);
    PutBlock(file, v, 0, attributes.data);

    if (!image.palette.empty()) {
        LeBytes palette;
        // Chunk length 8: this field plus the colour count.
        if (v >= 4) palette.u32(8);
        palette.u32(static_cast<uint32_t>(image.palette.size()));
        for (uint32_t rgb : image.palette) palette.u8(rgb & 0xFF).u8((rgb >> 8) & 0xFF).u8(rgb >> 16).u8(0);
        PutBlock(file, v, 2, palette.data);
    }

    LeBytes bank;
    for (const Layer& layer : image.layers) {
        LeBytes body;
        if (v == 3) {
            // Version 3 has no length field: 256 zero bytes, the layer type, then 114 zeros.
            body.zeros(256).u8(layer.type).zeros(114);
        } else {
            const std::string name = "Calque";
            // The length covers itself, the name's length, the name, the type byte and 114 zeros:
            // 4 + 2 + 6 + 1 + 114 = 127.
            body.u32(static_cast<uint32_t>(4 + 2 + name.size() + 115)).u16(static_cast<unsigned>(name.size()));
            body.raw(std::vector<uint8_t>(name.begin(), name.end())).u8(layer.type).zeros(114);
            // The counts chunk is 8 bytes: this length and the two 16-bit counts written next, one
            // bitmap and the number of channels.
            body.u32(8);
        }
        body.u16(1).u16(static_cast<unsigned>(layer.channels.size()));
        for (const Channel& channel : layer.channels) {
            // Each channel is packed on its own, so Deflate channels are separate zlib streams.
            const std::vector<uint8_t> packed = image.compression == 1   ? RunLength(channel.data)
                                                : image.compression == 2 ? Deflated(channel.data)
                                                                         : channel.data;
            LeBytes block;
            // 16 bytes: this length, the packed and unpacked sizes, and the two 16-bit types.
            if (v >= 4) block.u32(16);
            block.u32(static_cast<uint32_t>(packed.size())).u32(static_cast<uint32_t>(channel.data.size()));
            block.u16(channel.bitmapType).u16(channel.channelType).raw(packed);
            PutBlock(body, v, 5, block.data);
        }
        PutBlock(bank, v, 4, body.data);
    }
    PutBlock(file, v, 3, bank.data);
    return file.data;
}

// A plane of width × height samples with runs and changes.
std::vector<uint8_t> Plane(int width, int height, int seed) {
    // The first five samples of each row are seed × 50, a run for the run-length packer; the rest
    // vary. For example, seed 1 at index 5 gives (145 + 71) % 256 = 216.
    std::vector<uint8_t> plane(width * height);
    for (int i = 0; i < width * height; ++i) plane[i] = static_cast<uint8_t>(i % width < 5 ? seed * 50 : (i * 29 + seed * 71) % 256);
    return plane;
}

const int kWidth = 45, kHeight = 7;

PspImage RgbImage(int version, int compression) {
    PspImage image;
    image.version = version;
    image.width = kWidth;
    image.height = kHeight;
    image.compression = compression;
    // One layer (type 0 in version 3, 1 later) whose channels 1, 2 and 3 carry the planes of seeds
    // 1, 2 and 3, which ExpectRgbPlanes checks as red, green and blue.
    image.layers = {{static_cast<uint8_t>(version == 3 ? 0 : 1),
                     {{0, 1, Plane(kWidth, kHeight, 1)}, {0, 2, Plane(kWidth, kHeight, 2)}, {0, 3, Plane(kWidth, kHeight, 3)}}}};
    return image;
}

// A 24-bit scan line holds blue, green and red for each pixel, hence p[0] is compared with the
// blue plane; mismatching pixels are counted and checked once.
void ExpectRgbPlanes(const TBitmap& bitmap, const std::string& what) {
    // An ASSERT here ends only this helper, not the calling test.
    ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit) << what;
    ASSERT_EQ(bitmap.Width(), kWidth);
    ASSERT_EQ(bitmap.Height(), kHeight);
    const auto r = Plane(kWidth, kHeight, 1), g = Plane(kWidth, kHeight, 2), b = Plane(kWidth, kHeight, 3);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
            const int i = y * kWidth + x;
            wrong += p[0] != b[i] || p[1] != g[i] || p[2] != r[i];
        }
    EXPECT_EQ(wrong, 0) << what;
}

// Nine files, versions 3 to 5 with each compression; Deflate is reported as ctLZ77.
TEST(PspReader, VersionThreeAndLaterLayoutsOfEveryCompressionLoadTheSamePixels) {
    for (int version : {3, 4, 5})
        for (int compression : {0, 1, 2}) {
            const std::string what = "version " + std::to_string(version) + ", compression " + std::to_string(compression);
            const auto image = LoadBytes<TPSPGraphic>(PspFile(RgbImage(version, compression)));
            ExpectRgbPlanes(*image, what);
            EXPECT_EQ(image->ImageProperties.FileVersion, uint32_t(version));
            const TCompressionType kinds[] = {TCompressionType::ctNone, TCompressionType::ctRLE, TCompressionType::ctLZ77};
            EXPECT_EQ(image->ImageProperties.CompressionKind, kinds[compression]) << what;
        }
}

// A layer with no channels (type 1 in version 3, 3 later) is put first. The raster layer gains a
// mask channel between red and green and a channel of type 7 at the end, and the result must still
// be exactly the three planes.
TEST(PspReader, LayersWithoutPixelsMasksAndOtherChannelsAreSkipped) {
    for (int version : {3, 5}) {
        PspImage image = RgbImage(version, 2);
        Layer vector{static_cast<uint8_t>(version == 3 ? 1 : 3), {}};
        image.layers.insert(image.layers.begin(), vector);
        // A transparency mask (a composite channel of another bitmap) and a channel of an unknown
        // type among the colour channels.
        auto& channels = image.layers.back().channels;
        channels.insert(channels.begin() + 1, Channel{1, 0, std::vector<uint8_t>(kWidth * kHeight, 9)});
        channels.push_back(Channel{0, 7, std::vector<uint8_t>(kWidth * kHeight, 200)});
        // Bytes too few for a block header after the last block end the blocks.
        std::vector<uint8_t> file = PspFile(image);
        file.insert(file.end(), {0, 0, 0});
        ExpectRgbPlanes(*LoadBytes<TPSPGraphic>(file), "version " + std::to_string(version));
    }
}

TEST(PspReader, IndexedImagesTakeThePaletteBlock) {
    // Depth, row width and palette size; the 300-colour case checks that only 256 entries are
    // kept.
    struct { int depth; int width; size_t colours; } cases[] = {{1, 11, 2}, {4, 6, 16}, {8, 5, 256}, {8, 3, 300}};
    for (const auto& c : cases) {
        PspImage image;
        image.width = c.width;
        image.height = 2;
        image.depth = c.depth;
        image.compression = 1;
        // Distinct colours per index, e.g. index 1 gives 0x010203 ^ 0x805000 = 0x815203.
        for (size_t i = 0; i < c.colours; ++i) image.palette.push_back(static_cast<uint32_t>(0x010203 * (i % 256) ^ 0x805000));
        // Indices 0, 1, 2… along each row, packed most significant bits first, rows of
        // (width × depth + 7) div 8 bytes.
        const int stride = (c.width * c.depth + 7) / 8;
        std::vector<uint8_t> rows(stride * 2, 0);
        const int levels = 1 << c.depth;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int index = (x + y) % levels;
                const int bit = x * c.depth;
                // The shift places the index from the top bits down: at depth 4, x = 1 lands in
                // the low nibble (shift 0); at depth 1, x = 9 goes into byte 1 with shift 6.
                rows[y * stride + bit / 8] |= static_cast<uint8_t>(index << (8 - c.depth - bit % 8));
            }
        // A single composite channel (type 0) holds the packed indices.
        image.layers = {{1, {{0, 0, rows}}}};
        const auto loaded = LoadBytes<TPSPGraphic>(PspFile(image));
        const std::string what = std::to_string(c.depth) + " bits, " + std::to_string(c.colours) + " colours";
        EXPECT_EQ(loaded->PaletteEntries().size(), std::min<size_t>(c.colours, 256)) << what;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Palette entries are 0xRRGGBB, so red is the top byte.
                const uint32_t rgb = image.palette[(x + y) % levels];
                const TColor expected = RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
                EXPECT_EQ(loaded->GetPixel(x, y), expected) << what << " at " << x << "," << y;
            }
    }
}

// Greyscale flag with no palette block: each 8-bit sample v must show as RGB(v, v, v).
TEST(PspReader, GreyImagesWithoutPaletteShowGrey) {
    PspImage image;
    image.width = 4;
    image.height = 1;
    image.depth = 8;
    image.greyscale = true;
    image.layers = {{1, {{0, 0, {0, 85, 170, 255}}}}};
    const auto loaded = LoadBytes<TPSPGraphic>(PspFile(image));
    EXPECT_EQ(loaded->ImageProperties.Scheme, TColorScheme::csG);
    EXPECT_EQ(loaded->GetPixel(1, 0), RGB(85, 85, 85));
    EXPECT_EQ(loaded->GetPixel(3, 0), RGB(255, 255, 255));
}

// Metric 2 is per centimetre: 100 per cm times 2.54 gives 254 per inch.
TEST(PspReader, ResolutionPerCentimetreIsGivenPerInch) {
    PspImage image = RgbImage(5, 0);
    image.resolution = 100;
    image.metric = 2;
    const auto loaded = LoadBytes<TPSPGraphic>(PspFile(image));
    EXPECT_FLOAT_EQ(loaded->ImageProperties.ResolutionX, 254.0f);
    EXPECT_FLOAT_EQ(loaded->ImageProperties.ResolutionY, 254.0f);
}

TEST(PspReader, ContentTestLeavesTheStreamWhereItWas) {
    const std::vector<uint8_t> good = PspFile(RgbImage(5, 0));
    std::vector<uint8_t> lower = good;
    // The first 25 bytes are the signature's text, which must be accepted in lower case.
    for (int i = 0; i < 25; ++i) lower[i] = static_cast<uint8_t>(std::tolower(lower[i]));
    std::vector<uint8_t> version2 = good;
    // Byte 32 is the low byte of the major version; version 2 is refused.
    version2[32] = 2;
    struct { const std::vector<uint8_t>& bytes; bool expected; } cases[] = {
        {good, true}, {lower, true}, {version2, false}, {std::vector<uint8_t>(good.begin(), good.begin() + 36), false}};
    for (const auto& c : cases) {
        TMemoryStream stream = StreamOf(c.bytes);
        EXPECT_EQ(TPSPGraphic::CanLoad(stream), c.expected);
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST(PspReader, DamagedFilesRaiseTheReadersMessages) {
    const std::string invalid = "Impossible de charger l'image. Format de fichier PSP invalide ou inattendu.";
    PspImage jpeg = RgbImage(5, 0);
    jpeg.compression = 3;
    PspImage sixteen = RgbImage(5, 0);
    sixteen.depth = 16;
    PspImage noBlue = RgbImage(5, 1);
    // Dropping the last channel removes blue, leaving a 24-bit layer with red and green only.
    noBlue.layers[0].channels.pop_back();
    std::vector<uint8_t> wrongSignature = PspFile(RgbImage(5, 0));
    wrongSignature[0] = 'Q';
    std::vector<uint8_t> cut = PspFile(RgbImage(5, 0));
    // Dropping 20 bytes leaves the declared block lengths longer than what remains.
    cut.resize(cut.size() - 20);
    std::vector<uint8_t> damagedDeflate = PspFile(RgbImage(5, 2));
    // Channel data ends the file, so the bytes 30 and 31 from the end fall in the last channel's
    // Deflate stream.
    damagedDeflate[damagedDeflate.size() - 30] ^= 0xFF;
    damagedDeflate[damagedDeflate.size() - 31] ^= 0x5A;
    std::vector<uint8_t> huge = PspFile(RgbImage(5, 0));
    // Width and height sit at 50 and 54, after the 36-byte header, the 10-byte version-5 block
    // header (marker, ID, total length) and the 4-byte chunk length.
    StoreU32LE(huge.data() + 36 + 10 + 4, 100000);
    StoreU32LE(huge.data() + 36 + 10 + 8, 100000);
    struct { const char* what; std::vector<uint8_t> bytes; std::string message; } cases[] = {
        {"signature", wrongSignature, invalid},
        {"JPEG channels", PspFile(jpeg), "Impossible de charger l'image. Ce procédé de compression n'est pas pris en charge dans les fichiers PSP."},
        {"16 bits", PspFile(sixteen), "Format de couleur invalide dans le fichier PSP."},
        {"24-bit layer without blue", PspFile(noBlue), invalid},
        {"cut short", cut, "Erreur de lecture du flux dans le fichier PSP."},
        {"damaged Deflate data", damagedDeflate, "Impossible de charger l'image. Erreur de compression dans le fichier PSP."},
        {"huge", huge, "Image trop grande (100000 x 100000)."},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageOf([&] { LoadBytes<TPSPGraphic>(c.bytes); }), c.message) << c.what;
}

TEST(PspReader, ChannelDataShorterThanTheImageLeavesTheRestBlack) {
    // The channel claims more than it holds: rows are read only from what was decoded.
    PspImage image = RgbImage(5, 0);
    // Each channel keeps two of the seven rows, and its block sizes say 90 bytes; the attributes
    // still declare 7 rows.
    for (Channel& channel : image.layers[0].channels) channel.data.resize(kWidth * 2);
    const auto loaded = LoadBytes<TPSPGraphic>(PspFile(image));
    // Rows past the decoded data come out black.
    EXPECT_EQ(loaded->GetPixel(0, kHeight - 1), TColor(0));
    // Row 1 is still decoded: its first samples are the runs 50, 100 and 150 of seeds 1, 2 and 3.
    EXPECT_EQ(loaded->GetPixel(0, 1), RGB(50, 100, 150));
}

} // namespace
} // namespace vermaline::test
