// SGI reader: files written by ImageMagick and Pillow, and hand-made run-length files of what
// neither writes (16-bit run-length, grey with alpha), decode to the pixels Pillow or
// ImageMagick decode.
#include <gtest/gtest.h>

#include "readers/sgi.h"
#include "tests/readers/peer_fixtures.h"

namespace vermaline::test {
namespace {

// An SGI file of width × height and planes.size() channels, each plane holding its samples
// bottom row first; run-length files pack each row as runs of equal samples and literals.
std::vector<uint8_t> SgiFile(int width, int height, int bytesPerChannel, bool runLength,
                             const std::vector<std::vector<uint16_t>>& planes, uint16_t dimension = 3) {
    const int channels = static_cast<int>(planes.size());
    BeBytes file;
    // The header fields are written big-endian: magic 474, storage (1 for run-length), bytes per
    // channel, dimension, width, height and channel count. Zeros then pad the header to 512 bytes.
    file.u16(474).u8(runLength ? 1 : 0).u8(bytesPerChannel).u16(dimension).u16(width).u16(height).u16(channels);
    file.zeros(512 - file.data.size());
    // With two bytes per channel, run counts and the terminating zero are also written as 16-bit
    // values, not only the samples.
    auto put = [&](BeBytes& out, unsigned v) { bytesPerChannel == 1 ? out.u8(v) : out.u16(v); };
    // The verbatim layout puts the planes one after another, each as its samples lie in the
    // vector.
    if (!runLength) {
        for (const auto& plane : planes)
            for (uint16_t v : plane) put(file, v);
        return file.data;
    }
    // Rows are collected plane by plane, then row by row, so row index = plane × height + r. The
    // offset and length tables follow that same order.
    std::vector<BeBytes> rows;
    for (const auto& plane : planes)
        for (int r = 0; r < height; ++r) {
            BeBytes row;
            const uint16_t* s = plane.data() + r * width;
            // A repeat of two or more equal samples becomes the count followed by the value.
            // Otherwise, a literal takes samples while each differs from the one before. Its count
            // has 0x80 set and is followed by the samples. For example, 5 5 5 7 8 becomes 3,5 then
            // 0x82,7,8. Both kinds of packet stop at 127 samples.
            for (int x = 0; x < width;) {
                int run = 1;
                while (x + run < width && run < 127 && s[x + run] == s[x]) ++run;
                if (run >= 2) {
                    put(row, run);
                    put(row, s[x]);
                    x += run;
                    continue;
                }
                int literal = 1;
                while (x + literal < width && literal < 127 && s[x + literal] != s[x + literal - 1]) ++literal;
                put(row, 0x80 | literal);
                for (int i = 0; i < literal; ++i) put(row, s[x + i]);
                x += literal;
            }
            // A zero count ends each row.
            put(row, 0);
            rows.push_back(row);
        }
    // The offset table and the length table hold four bytes per row each, so row data starts at
    // 512 + rows × 8. With one plane of 20 rows, that is 672.
    uint32_t offset = static_cast<uint32_t>(512 + rows.size() * 8);
    for (const auto& row : rows) {
        file.u32(offset);
        offset += static_cast<uint32_t>(row.data.size());
    }
    for (const auto& row : rows) file.u32(static_cast<uint32_t>(row.data.size()));
    for (const auto& row : rows) file.raw(row.data);
    return file.data;
}

// A plane of samples with runs and changes, scaled to the sample width.
std::vector<uint16_t> Plane(int width, int height, int seed, int bytesPerChannel) {
    // The first three columns all take seed × 40, so every row opens with a repeat that becomes a
    // run packet. Later samples step by 37 modulo 256, so they become literals.
    std::vector<uint16_t> plane(width * height);
    for (int i = 0; i < width * height; ++i) {
        const int x = i % width;
        const unsigned v = x < 3 ? seed * 40 : (i * 37 + seed * 91) % 256;
        // For two-byte samples, v × 257 spreads v over both bytes, and the added term varies the
        // low byte with position.
        plane[i] = static_cast<uint16_t>(bytesPerChannel == 1 ? v : v * 257 + (i * 13) % 200);
    }
    return plane;
}

struct MagickCase {
    const char* name;
    const char* options;
    TPixelFormat format;
};

TEST(SgiReader, ImageMagickFilesDecodeToPillowsPixels) {
    const std::string dir = TempDir();
    const MagickCase cases[] = {
        {"gray", "-colorspace gray -type grayscale", TPixelFormat::pf8bit},
        {"rgb", "-type truecolor", TPixelFormat::pf24bit},
        {"rgba", "-alpha set -channel A -fx 'i/w' +channel -type truecoloralpha", TPixelFormat::pf32bit},
    };
    // Three colour types, two compressions and two depths give twelve files, each a 23x9 gradient.
    for (const MagickCase& c : cases)
        for (const char* compression : {"None", "RLE"})
            for (int depth : {8, 16}) {
                const std::string name = std::string(c.name) + "_" + compression + "_" + std::to_string(depth) + ".sgi";
                const std::string path = Magick(dir,
                                                "-size 23x9 gradient:red-navy " + std::string(c.options) + " -depth " +
                                                    std::to_string(depth) + " -compress " + compression,
                                                name);
                const auto image = LoadFile<TSGIGraphic>(path);
                EXPECT_EQ(image->PixelFormat(), c.format) << name;
                EXPECT_EQ(image->AlphaChannel(), c.format == TPixelFormat::pf32bit) << name;
                // Pillow keeps a 16-bit sample's high byte; we scale by 255 / 65535.
                ExpectPixels(*image, PillowDecode(path), depth == 16 ? 1 : 0, true, name);
            }
}

TEST(SgiReader, PillowFilesDecodeToPillowsPixels) {
    const std::string dir = TempDir();
    for (const char* mode : {"L", "RGB", "RGBA"}) {
        // The bands are a 19x6 gradient, its left-right mirror, its 180° rotation and its
        // top-bottom mirror. Each mode merges the first 1, 3 or 4 of them, so bands that are
        // swapped or repeated would show up as a difference.
        const std::string program = std::string("import sys\nfrom PIL import Image\n") +
                                    "g = Image.linear_gradient('L').resize((19, 6))\n"
                                    "bands = [g, g.transpose(0), g.rotate(180), g.transpose(1)]\n"
                                    "Image.merge('" + mode + "', bands[:len('" + mode + "')]).save(sys.argv[1])\n";
        const std::string path = PillowWrite(dir, program, std::string("pillow_") + mode + ".sgi");
        ExpectPixels(*LoadFile<TSGIGraphic>(path), PillowDecode(path), 0, true, mode);
    }
}

TEST(SgiReader, SixteenBitRunLengthFilesDecodeToPillowsPixels) {
    const std::string dir = TempDir();
    for (int channels : {1, 3, 4}) {
        std::vector<std::vector<uint16_t>> planes;
        // At 150 samples, a row is longer than one 127-sample packet, so packets are split within
        // a row.
        for (int c = 0; c < channels; ++c) planes.push_back(Plane(150, 4, c + 1, 2));
        const std::string path = dir + "/rle16_" + std::to_string(channels) + ".sgi";
        // The single-channel file declares dimension 2. The three- and four-channel files declare
        // dimension 3.
        WriteFile(path, SgiFile(150, 4, 2, true, planes, channels == 1 ? 2 : 3));
        ExpectPixels(*LoadFile<TSGIGraphic>(path), PillowDecode(path), 1, true, path);
    }
}

TEST(SgiReader, GreyWithAlphaLoadsAsGreyFromTheFirstChannel) {
    // Two channels are grey and alpha; the bitmap is an 8-bit grey ramp of the grey channel.
    const std::string dir = TempDir();
    for (int bytesPerChannel : {1, 2}) {
        const std::string path = dir + "/ga" + std::to_string(bytesPerChannel) + ".sgi";
        // Two planes with the default dimension of 3. The second plane differs from the first, so
        // reading the wrong channel as grey would change the pixels.
        WriteFile(path, SgiFile(9, 3, bytesPerChannel, true, {Plane(9, 3, 1, bytesPerChannel), Plane(9, 3, 2, bytesPerChannel)}));
        const auto image = LoadFile<TSGIGraphic>(path);
        EXPECT_EQ(image->PixelFormat(), TPixelFormat::pf8bit);
        ExpectPixels(*image, MagickDecode(path), bytesPerChannel == 2 ? 1 : 0, false, path);
    }
}

TEST(SgiReader, FirstFileRowIsTheBottomRow) {
    const auto image = LoadBytes<TSGIGraphic>(SgiFile(2, 2, 1, false, {{10, 20, 200, 250}}, 2));
    EXPECT_EQ(image->ScanLine(1)[0], 10);
    EXPECT_EQ(image->ScanLine(1)[1], 20);
    EXPECT_EQ(image->ScanLine(0)[0], 200);
    EXPECT_EQ(image->ImageProperties.Scheme, TColorScheme::csIndexed);
    EXPECT_TRUE(image->ImageProperties.Flags.Contains(TImageOption::ioBigEndian));
}

TEST(SgiReader, ContentTestLeavesTheStreamWhereItWas) {
    const std::vector<uint8_t> good = SgiFile(4, 2, 1, false, {Plane(4, 2, 1, 1)});
    std::vector<uint8_t> badDepth = good;
    // Byte 3 is the bytes-per-channel field, and byte 5 is the low byte of the dimension.
    badDepth[3] = 3;
    std::vector<uint8_t> badDimension = good;
    badDimension[5] = 4;
    struct { const std::vector<uint8_t>& bytes; bool expected; } cases[] = {
        {good, true}, {badDepth, false}, {badDimension, false}, {std::vector<uint8_t>(good.begin(), good.begin() + 512), false}};
    for (const auto& c : cases) {
        // Three leading bytes with the stream set to position 3: CanLoad must read from there and
        // restore 3, not 0.
        std::vector<uint8_t> shifted(3, 0);
        shifted.insert(shifted.end(), c.bytes.begin(), c.bytes.end());
        TMemoryStream stream = StreamOf(shifted);
        stream.SetPosition(3);
        EXPECT_EQ(TSGIGraphic::CanLoad(stream), c.expected);
        EXPECT_EQ(stream.Position(), 3);
    }
}

TEST(SgiReader, DamagedFilesRaiseTheReadersMessages) {
    const std::string invalid = "Impossible de charger l'image. Format de fichier sgi, bw ou rgb(a) invalide ou inattendu.";
    const std::string shortData = "Erreur de lecture du flux dans le fichier sgi, bw ou rgb(a).";
    std::vector<uint8_t> wrongMagic = SgiFile(4, 2, 1, false, {Plane(4, 2, 1, 1)});
    // Bytes 0–1 hold the magic, 474 = 0x01DA; changing the low byte breaks it.
    wrongMagic[1] = 0xDB;
    std::vector<uint8_t> noChannels = SgiFile(4, 2, 1, false, {Plane(4, 2, 1, 1)});
    // Byte 11 is the low byte of the channel count, which is 1 here, so it becomes 0.
    noChannels[11] = 0;
    std::vector<uint8_t> threeBytes = SgiFile(4, 2, 1, false, {Plane(4, 2, 1, 1)});
    threeBytes[3] = 3;
    std::vector<uint8_t> cutVerbatim = SgiFile(40, 20, 1, false, {Plane(40, 20, 1, 1)});
    // A verbatim 40x20 plane holds 800 bytes; 7 of them are removed.
    cutVerbatim.resize(cutVerbatim.size() - 7);
    std::vector<uint8_t> cutTable = SgiFile(40, 20, 1, true, {Plane(40, 20, 1, 1)});
    // The tables span bytes 512–672, so a file of 600 bytes ends 8 bytes into the length table.
    cutTable.resize(600);
    std::vector<uint8_t> huge = SgiFile(4, 2, 1, false, {Plane(4, 2, 1, 1)});
    // Bytes 6–9 hold width and height, and both become 65535.
    huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;
    struct { const char* what; const std::vector<uint8_t>& bytes; std::string message; } cases[] = {
        {"wrong magic", wrongMagic, invalid},
        {"no channel", noChannels, invalid},
        {"3 bytes per channel", threeBytes, invalid},
        {"verbatim data cut short", cutVerbatim, shortData},
        {"offset table cut short", cutTable, shortData},
        {"65535 x 65535", huge, "Image trop grande (65535 x 65535)."},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageOf([&] { LoadBytes<TSGIGraphic>(c.bytes); }), c.message) << c.what;
}

TEST(SgiReader, RunLengthRowsOutsideTheFileDecodeWhatIsThere) {
    // Offsets past the end and lengths of gigabytes: the rows decode what the file holds.
    std::vector<uint8_t> file = SgiFile(6, 2, 1, true, {Plane(6, 2, 1, 1)});
    // The first offset entry belongs to row 0 of the only plane, which is the bottom row.
    StoreU32BE(file.data() + 512, 0x7FFFFFF0);      // row 0 starts past the end
    // The length table starts at 520, so 512 + 12 is row 1's length.
    StoreU32BE(file.data() + 512 + 12, 0xFFFFFFFF);  // row 1 claims 4 GiB
    const auto image = LoadBytes<TSGIGraphic>(file);
    // Nothing can be read past the end of the file, so the bottom scan line comes out as 0.
    EXPECT_EQ(image->ScanLine(1)[0], 0);
    // Row 1's real bytes are still decoded despite its length, giving the plane's sample 6: column
    // 0, which is 1 × 40 = 40.
    EXPECT_EQ(image->ScanLine(0)[0], Plane(6, 2, 1, 1)[6]);
}

} // namespace
} // namespace vermaline::test
