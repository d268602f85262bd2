// Reading and writing whole GIF files: blocks, extensions, header tolerance and damaged input.
#include <gtest/gtest.h>

#include "gif/gif_application_extensions.h"
#include "gif/gif_messages.h"
#include "tests/gif/gif_test_support.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using test::Bytes;
using test::Hex;
using test::LeBytes;

// The header of a w × h screen with a global table of 2^(sizeBits+1) greys, or none.
LeBytes Header(int w, int h, int sizeBits = -1, int background = 0) {
    // Writes the signature, width and height as little-endian words, and the packed byte. The
    // packed byte holds the table flag 0x80 and the size bits, followed by the background index
    // and a zero aspect byte. With sizeBits = 1 the table has 2 << 1 = 4 greys of three bytes
    // each, so the header is 13 + 12 = 25 bytes.
    LeBytes b;
    b.raw({'G', 'I', 'F', '8', '9', 'a'}).u16(w).u16(h).u8(sizeBits >= 0 ? 0x80 | sizeBits : 0).u8(background).u8(0);
    if (sizeBits >= 0)
        for (int i = 0; i < (2 << sizeBits); ++i) b.u8(i).u8(i).u8(i);
    return b;
}

// A 1 × 1 image of pixel 1 (4-colour data) at left, top.
LeBytes& Image1x1(LeBytes& b, int left = 0, int top = 0) {
    // Writes the separator, a 9-byte descriptor with no local table and no interlace, the minimum
    // code size 2, one 2-byte sub-block, and the terminator: 15 bytes in all.
    return b.u8(0x2C).u16(left).u16(top).u16(1).u16(1).u8(0).raw({2, 2, 0x4C, 1, 0});
}

// Keeps the loaded image, every warning message in the order it was raised, and where the stream
// stopped.
struct Loaded {
    std::unique_ptr<TGIFImage> image = std::make_unique<TGIFImage>();
    std::vector<std::string> warnings;
    int64_t position = 0;
};

// Loads the bytes from the start and collects every warning instead of letting it pass unseen.
Loaded Load(const Bytes& bytes) {
    Loaded loaded;
    loaded.image->WarningHandler = [w = &loaded.warnings](const TGIFPersistent&, TGIFSeverity, const std::string& m) {
        w->push_back(m);
    };
    TMemoryStream stream(bytes);
    loaded.image->LoadFromStream(stream);
    loaded.position = stream.Position();
    return loaded;
}

Bytes Save(TGIFImage& image) {
    TMemoryStream stream;
    image.SaveToStream(stream);
    return stream.Bytes();
}

// Builds the extension for a frame of a throwaway image, lets `fill` set its fields, and returns
// the bytes of that extension alone.
template <typename Extension>
Bytes SaveExtension(const std::function<void(Extension&)>& fill) {
    TGIFImage image;
    TGIFSubImage frame(image);
    Extension extension(frame);
    fill(extension);
    TMemoryStream stream;
    extension.SaveToStream(stream);
    return stream.Bytes();
}

TEST(GifExtensions, WrittenBytes) {
    // The default loop extension has the introducer, label and block size 11, then the 11-byte
    // identifier, then one 3-byte sub-block with loop count 0, then the terminator.
    EXPECT_EQ(Hex(SaveExtension<TGIFAppExtNSLoop>([](auto&) {})),
              "21 FF 0B 4E 45 54 53 43 41 50 45 32 2E 30 03 01 00 00 00");
    EXPECT_EQ(Hex(SaveExtension<TGIFAppExtNSLoop>([](auto& e) {
                  e.LoopCount = 0x0102;
                  e.BufferSizeHint = 0x0A0B0C0D;
              })),
              "21 FF 0B 4E 45 54 53 43 41 50 45 32 2E 30 03 01 02 01 05 02 0D 0C 0B 0A 00");
    // Each line becomes a sub-block of its own length. The empty line writes nothing, and a single
    // terminator ends the extension.
    EXPECT_EQ(Hex(SaveExtension<TGIFCommentExtension>([](auto& e) { e.TextLines = {"a", "b", ""}; })), "21 FE 01 61 01 62 00");
    const Bytes comment600 = SaveExtension<TGIFCommentExtension>([](auto& e) { e.TextLines = {std::string(600, 'x')}; });
    // 600 characters split into sub-blocks of 255, 255 and 90 bytes. Each has a length byte, which
    // with the 2-byte head and the terminator gives 606 bytes.
    ASSERT_EQ(comment600.size(), 2u + 1 + 255 + 1 + 255 + 1 + 90 + 1);
    EXPECT_EQ(comment600[2], 255);
    EXPECT_EQ(comment600[2 + 256], 255);
    EXPECT_EQ(comment600[2 + 512], 90);
    EXPECT_EQ(comment600.back(), 0);
    // Background disposal (2) shifted left by 2 gives 0x08, and the transparent flag adds 0x01, so
    // the packed byte is 0x09. The delay 300 is 0x012C, written 2C 01.
    EXPECT_EQ(Hex(SaveExtension<TGIFGraphicControlExtension>([](auto& e) {
                  e.SetDisposal(TDisposalMethod::dmBackground);
                  e.SetTransparent(true);
                  e.Rec().TransparentColorIndex = 3;
                  e.SetDelay(300);
              })),
              "21 F9 04 09 2C 01 03 00");
}

TEST(GifFile, ExtensionsAndFramesRoundTrip) {
    // The file holds a loop extension under the alternative identifier, an unknown application
    // block with two sub-blocks, and a graphic control extension. The packed byte 0x05 means
    // transparent, disposal 1, delay 10, index 2.
    LeBytes b = Header(3, 2, 1);
    b.raw({0x21, 0xFF, 0x0B}).raw({'A', 'N', 'I', 'M', 'E', 'X', 'T', 'S', '1', '.', '0'}).raw({3, 1, 5, 0, 0});
    b.raw({0x21, 0xFF, 0x0B}).raw({'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P'}).raw({2, 0xAA, 0, 1, 0xBB, 0});
    b.raw({0x21, 0xF9, 4, 0x05, 10, 0, 2, 0});
    b.raw({0x21, 0xFE, 3, 'o', 'n', 'e', 4, 't', 'w', 0, 'o', 0});
    // A plain text extension with a 12-byte header and one text sub-block "hi".
    b.raw({0x21, 0x01, 12, 1, 0, 2, 0, 3, 0, 4, 0, 5, 6, 1, 2, 2, 'h', 'i', 0});
    Image1x1(b, 2, 1);
    b.u8(0).u8(0);  // filler between images
    Image1x1(b);
    // A comment after the last image has no image to precede, so it becomes a third, empty frame
    // holding only that comment.
    b.raw({0x21, 0xFE, 3, 'e', 'n', 'd', 0});
    b.u8(0x3B);

    Loaded loaded = Load(b.data);
    EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
    TGIFImage& image = *loaded.image;
    ASSERT_EQ(image.Images().Count(), 3);
    TGIFSubImage& first = *image.Images().Image(0);
    // All five extensions before the first image belong to it, in file order.
    ASSERT_EQ(first.Extensions().Count(), 5);
    auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(first.Extensions().Extension(0));
    ASSERT_NE(loop, nullptr) << "ANIMEXTS1.0 reads as a loop extension";
    EXPECT_EQ(loop->LoopCount, 5);
    auto* unknown = dynamic_cast<TGIFUnknownAppExtension*>(first.Extensions().Extension(1));
    ASSERT_NE(unknown, nullptr);
    ASSERT_EQ(unknown->DataBlocks.size(), 2u);
    EXPECT_EQ(unknown->DataBlocks[0].Data(), (Bytes{0xAA, 0}));
    auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(first.Extensions().Extension(2));
    ASSERT_NE(gce, nullptr);
    EXPECT_EQ(first.ControlExtension(), gce);
    EXPECT_TRUE(first.TransparentFlag());
    EXPECT_EQ(gce->GetDisposal(), TDisposalMethod::dmNoDisposal);
    EXPECT_EQ(gce->GetDelay(), 10);
    EXPECT_EQ(gce->GetTransparentColorIndex(), 2);
    auto* comment = dynamic_cast<TGIFCommentExtension*>(first.Extensions().Extension(3));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->TextLines, (std::vector<std::string>{"one", "tw"}));  // a line ends at a zero byte
    auto* text = dynamic_cast<TGIFTextExtension*>(first.Extensions().Extension(4));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetBounds(3), 3);
    EXPECT_EQ(text->GetColorIndex(2), 2);
    EXPECT_EQ(text->TextLines, std::vector<std::string>{"hi"});
    EXPECT_EQ(first.Left(), 2);
    EXPECT_EQ(first.GetPixel(0, 0), 1);
    EXPECT_TRUE(image.Images().Image(2)->Empty());
    EXPECT_EQ(image.Images().Image(2)->Extensions().Count(), 1);
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.GetVersion(), TGIFVersion::gv89a);

    // Saved and read again: the same model; the unknown application data byte for byte.
    const Bytes saved = Save(image);
    const Bytes xmp = {0x21, 0xFF, 0x0B, 'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P', 2, 0xAA, 0, 1, 0xBB, 0};
    // The unknown application block comes back out exactly as it was read.
    EXPECT_NE(std::search(saved.begin(), saved.end(), xmp.begin(), xmp.end()), saved.end());
    const Bytes trailer = {0x21, 0xFE, 3, 'e', 'n', 'd', 0, 0x3B};
    // Comparing reversed ranges checks that the saved bytes end with the comment and the trailer.
    EXPECT_TRUE(std::equal(trailer.rbegin(), trailer.rend(), saved.rbegin())) << "the comment stays before the trailer";
    Loaded again = Load(saved);
    EXPECT_EQ(again.warnings, std::vector<std::string>{});
    // Saving what was loaded from a save gives the same bytes, so a load and save round trip is
    // stable.
    EXPECT_EQ(Save(*again.image), saved);
}

// Four junk bytes before the header are skipped, and letters other than those of GIF89a are
// accepted in the signature. In both cases the whole input is consumed.
TEST(GifFile, HeaderTolerance) {
    LeBytes plain = Header(1, 1);
    Image1x1(plain).u8(0x3B);
    LeBytes prefixed;
    prefixed.raw({9, 9, 9, 9}).raw(plain.data);
    Bytes lower = plain.data;
    lower[0] = 'g', lower[1] = 'i', lower[2] = 'f', lower[3] = 'x', lower[4] = 'y', lower[5] = 'z';
    for (const Bytes& bytes : {prefixed.data, lower}) {
        Loaded loaded = Load(bytes);
        ASSERT_EQ(loaded.image->Images().Count(), 1);
        EXPECT_EQ(loaded.image->Images().Image(0)->GetPixel(0, 0), 1);
        EXPECT_EQ(loaded.position, int64_t(bytes.size()));
    }
    Bytes bad = plain.data;
    bad[1] = 'X';
    TGIFImage image;
    TMemoryStream stream(bad);
    stream.SetPosition(0);
    // The handler checks the message and rethrows, so `EXPECT_THROW` still sees the exception.
    EXPECT_THROW(
        try { image.LoadFromStream(stream); } catch (const GIFException& e) {
            EXPECT_STREQ(e.what(), sBadSignature);
            throw;
        },
        GIFException);
    // A refused signature leaves the stream where it was.
    EXPECT_EQ(stream.Position(), 0);
}

// Each damaged ending still yields one frame, and raises the listed warnings in the listed order.
TEST(GifFile, LenientEndings) {
    struct Case {
        const char* name;
        Bytes bytes;
        int frames;
        std::vector<std::string> warnings;
    };
    LeBytes noTrailer = Header(1, 1);
    Image1x1(noTrailer);
    LeBytes badTrailer = Header(1, 1);
    Image1x1(badTrailer).u8(0x3C);
    LeBytes unknownLabel = Header(1, 1);
    // Extension label 0x77 is unknown. Its sub-blocks are skipped, with one warning.
    Image1x1(unknownLabel.raw({0x21, 0x77, 2, 1, 2, 0})).u8(0x3B);
    LeBytes fillerBeforeImage = Header(1, 1);
    // Two zero bytes after the comment's terminator are accepted as filler and raise no warning.
    Image1x1(fillerBeforeImage.raw({0x21, 0xFE, 1, 'x', 0, 0, 0})).u8(0x3B);
    LeBytes badIntroducer = Header(1, 1);
    // The byte 0x42 stands where an introducer is expected, and it produces the three warnings in
    // the case table.
    Image1x1(badIntroducer.raw({0x21, 0xFE, 1, 'x', 0, 0x42})).u8(0x3B);
    LeBytes zeroScreen = Header(0, 0);
    Image1x1(zeroScreen, 4, 5).u8(0x3B);
    LeBytes smallScreen = Header(2, 2);
    Image1x1(smallScreen, 4, 5).u8(0x3B);
    LeBytes zeroFrame = Header(2, 3);
    // A frame of width 0 and height 3 on a 2 × 3 screen.
    zeroFrame.u8(0x2C).u16(0).u16(0).u16(0).u16(3).u8(0).raw({2, 2, 0x4C, 1, 0}).u8(0x3B);
    LeBytes transparentEmpty = Header(0, 0);
    // A transparent frame 5 wide and 0 high on a 0 × 0 screen.
    transparentEmpty.raw({0x21, 0xF9, 4, 1, 0, 0, 0, 0}).u8(0x2C).u16(0).u16(0).u16(5).u16(0).u8(0).raw({2, 1, 0x2C, 0}).u8(0x3B);
    const Case cases[] = {
        {"no trailer", noTrailer.data, 1, {}},
        {"transparent frame of no size on a 0 x 0 screen", transparentEmpty.data, 1, {sScreenSizeExceeded}},
        {"bad trailer", badTrailer.data, 1, {sBadBlock, sBadTrailer}},
        {"unknown extension label", unknownLabel.data, 1, {sUnknownExtension}},
        {"filler between extensions and image", fillerBeforeImage.data, 1, {}},
        {"stray byte among extensions", badIntroducer.data, 1, {sBadExtensionLabel, sBadBlock, sBadTrailer}},
        {"0 x 0 screen", zeroScreen.data, 1, {}},
        {"screen smaller than a frame", smallScreen.data, 1, {sScreenSizeExceeded}},
        {"frame width 0", zeroFrame.data, 1, {sScreenSizeExceeded}},
    };
    for (const Case& c : cases) {
        Loaded loaded = Load(c.bytes);
        EXPECT_EQ(loaded.image->Images().Count(), c.frames) << c.name;
        EXPECT_EQ(loaded.warnings, c.warnings) << c.name;
        // A screen given as empty takes the frames' size; any other keeps its own and clips them.
        if (c.bytes[6] == 0 && c.bytes[8] == 0) {
            for (const TGIFSubImage* frame : loaded.image->Images().Frames()) {
                EXPECT_GE(loaded.image->Width(), frame->Left() + frame->Width()) << c.name;
                EXPECT_GE(loaded.image->Height(), frame->Top() + frame->Height()) << c.name;
            }
        } else {
            // smallScreen keeps its 2 × 2 size even though its frame at (4, 5) lies outside it.
            EXPECT_EQ(loaded.image->Width(), c.bytes[6]) << c.name;
            EXPECT_EQ(loaded.image->Height(), c.bytes[8]) << c.name;
        }
    }
}

// Each refused file raises `EInvalidGraphic` with the listed message, and the stream goes back to
// where loading began.
TEST(GifFile, RefusedFilesRestoreThePosition) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    auto withBody = [](const Bytes& body) {
        LeBytes b = Header(1, 1);
        return b.raw(body).u8(0x3B).data;
    };
    const Case cases[] = {
        {"application block size 5", withBody({0x21, 0xFF, 5, 1, 2, 3, 4, 5, 0}), sBadBlockSize},
        {"loop sub-block too short", withBody({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 2, 1, 0, 0}),
         sInvalidData},
        {"truncated screen descriptor", {'G', 'I', 'F', '8', '9', 'a', 1, 0}, sOutOfData},
        {"truncated global table", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0, 1, 2, 3}, sOutOfData},
        // Too large to hold: refused as every reader refuses such an image.
        {"huge frame", withBody({0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 0}), "Image trop grande (65535 x 65535)."},
    };
    for (const Case& c : cases) {
        TGIFImage image;
        // Two leading bytes make the expected position 2, which tells restoring apart from
        // rewinding to 0.
        Bytes bytes = {7, 7};
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        TMemoryStream stream(bytes);
        stream.SetPosition(2);
        try {
            image.LoadFromStream(stream);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
        EXPECT_EQ(stream.Position(), 2) << c.name;
    }
}

// A 13-byte application block is kept as an unknown extension, not read as a loop, even though it
// starts with the loop's identifier. The image after it still loads.
TEST(GifFile, ApplicationBlockLongerThanElevenIsKeptAsUnknown) {
    LeBytes b = Header(1, 1);
    b.raw({0x21, 0xFF, 13}).raw({'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 'x', 'y'}).raw({1, 9, 0});
    Image1x1(b).u8(0x3B);
    Loaded loaded = Load(b.data);
    auto* unknown = dynamic_cast<TGIFUnknownAppExtension*>(loaded.image->Images().Image(0)->Extensions().Extension(0));
    ASSERT_NE(unknown, nullptr);
    // The identifier reads as the first 8 of the block's bytes.
    EXPECT_EQ(unknown->GetIdentifier(), "NETSCAPE");
    ASSERT_EQ(unknown->DataBlocks.size(), 1u);
    EXPECT_EQ(loaded.image->Images().Image(0)->GetPixel(0, 0), 1);
}

// Every prefix of a complete file, from empty to whole, either loads or raises `GIFException`. The
// frame has packed byte 0xC1, a 4-entry local table of zeros, and transparent index 3.
TEST(GifFile, TruncatedAtEveryPositionNeverCrashes) {
    LeBytes b = Header(4, 3, 1);
    b.raw({0x21, 0xFF, 0x0B}).raw({'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}).raw({3, 1, 0, 0, 0});
    b.raw({0x21, 0xF9, 4, 0x01, 10, 0, 3, 0});
    b.raw({0x21, 0xFE, 2, 'h', 'i', 0});
    b.u8(0x2C).u16(0).u16(0).u16(4).u16(3).u8(0xC1).zeros(12);
    const Bytes data = test::Encode(TGIFCompression::gcLZW, 12, 1, {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 1, 1}, 4);
    b.raw(data).u8(0x3B);
    int partial = 0;
    for (size_t n = 0; n <= b.data.size(); ++n) {
        const Bytes cut(b.data.begin(), b.data.begin() + long(n));
        try {
            Loaded loaded = Load(cut);
            // Missing pixels show the transparent colour.
            if (loaded.image->Images().Count() == 1 && !loaded.image->Images().Image(0)->Empty() && n < b.data.size() - 4) {
                EXPECT_EQ(loaded.image->Images().Image(0)->GetPixel(3, 2), 3) << n;
                ++partial;
            }
        } catch (const GIFException&) {
        }
    }
    // At least three cut lengths must reach the pixel check.
    EXPECT_GT(partial, 2);
}

// 3 colours need 2 bits, a 4-entry table; 256 colours need 8 bits. The header is GIF87a with no
// global table. Its packed byte sets the colour resolution and size to bits - 1, for example 0x11
// for 2 bits, and background 200 is kept.
TEST(GifFile, SingleFrameOutput) {
    for (int colors : {3, 256}) {
        TGIFImage image;
        image.SetBackgroundColorIndex(200);
        const Bytes pixels = test::RandomPixels(6, colors, 1);
        test::AddFrame(image, 3, 2, pixels, colors);
        const Bytes saved = Save(image);
        const int bits = colors == 3 ? 2 : 8;
        ASSERT_GT(saved.size(), 13u + 10 + (3u << bits));
        EXPECT_EQ(Hex(Bytes(saved.begin(), saved.begin() + 13)),
                  Hex({'G', 'I', 'F', '8', '7', 'a', 3, 0, 2, 0, uint8_t(((bits - 1) << 4) | (bits - 1)), 200, 0}));
        EXPECT_EQ(Hex(Bytes(saved.begin() + 13, saved.begin() + 23)), Hex({0x2C, 0, 0, 0, 0, 3, 0, 2, 0, uint8_t(0x80 | (bits - 1))}));
        // The table padded with black to 2^bits entries, then the image data.
        const size_t dataAt = 23 + (3u << bits);
        // With 3 colours, byte 32 is the first byte of the black padding entry. With 256 colours
        // there is no padding, so the check compares `saved[dataAt]` with itself.
        EXPECT_EQ(saved[23 + 3 * colors], colors == 3 ? 0 : saved[dataAt]) << "padding";
        // The image data opens with its minimum code size, which equals bits here.
        EXPECT_EQ(saved[dataAt], bits);
        EXPECT_EQ(saved.back(), 0x3B);
        Loaded loaded = Load(saved);
        EXPECT_EQ(Bytes(loaded.image->Images().Image(0)->PixelData(), loaded.image->Images().Image(0)->PixelData() + 6), pixels);
        EXPECT_EQ(loaded.image->GetBackgroundColorIndex(), 200);
    }
}

TEST(GifFile, GlobalTableOfThreeColoursIsPadded) {
    TGIFImage image;
    for (TColor c : {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)}) image.GlobalColorMap().Add(c);
    test::AddFrame(image, 1, 1, {2}, 0);
    const Bytes saved = Save(image);
    // The global flag and size 1 mean a 4-entry table. The fourth entry is written as zeros, so
    // the image separator lands at 13 + 12 = 25.
    EXPECT_EQ(saved[10] & 0x87, 0x81);
    EXPECT_EQ(Hex(Bytes(saved.begin() + 13, saved.begin() + 25)), "01 02 03 04 05 06 07 08 09 00 00 00");
    EXPECT_EQ(saved[25], 0x2C);
}

// Saving an image with no frames raises `sBadVersion` and writes nothing. The starting and ending
// progress stages are still reported.
TEST(GifFile, SavingAnEmptyImageFails) {
    TGIFImage image;
    std::vector<std::pair<TProgressStage, int>> progress;
    image.OnProgress = [&](TGraphic&, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string&) {
        progress.push_back({stage, percent});
    };
    TMemoryStream stream;
    try {
        image.SaveToStream(stream);
        FAIL() << "no error";
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), sBadVersion);
    }
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(progress, (std::vector<std::pair<TProgressStage, int>>{{TProgressStage::psStarting, 0}, {TProgressStage::psEnding, 0}}));
}

} // namespace
} // namespace vermaline

namespace vermaline {
namespace {

// The file is 25 + 15 + 15 + 1 = 56 bytes. After the first image 40 bytes have been read, giving
// 40 * 100 / 56 = 71, and after the second 55, giving 98. Saving reports 50 after the first of the
// two frames and 100 after the second.
TEST(GifFile, ProgressOfLoadingAndSaving) {
    LeBytes b = Header(1, 1, 1);  // 13 + 12 bytes, then two images of 15
    Image1x1(b);
    Image1x1(b).u8(0x3B);
    TGIFImage image;
    std::vector<std::string> calls;
    image.OnProgress = [&](TGraphic&, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string& m) {
        calls.push_back(std::to_string(int(stage)) + " " + std::to_string(percent) + " " + m);
    };
    TMemoryStream stream(b.data);
    image.LoadFromStream(stream);
    EXPECT_EQ(calls, (std::vector<std::string>{"0 0 Loading...", "1 " + std::to_string(40 * 100 / 56) + " Loading...",
                                               "1 " + std::to_string(55 * 100 / 56) + " Loading...", "2 100 Loading..."}));
    calls.clear();
    Save(image);
    EXPECT_EQ(calls, (std::vector<std::string>{"0 0 Saving...", "1 50 Saving...", "1 100 Saving...", "2 100 Saving..."}));
}

} // namespace
} // namespace vermaline
