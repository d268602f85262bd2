/*
 * Exercises the base image reader and the helpers that format readers use. The tests cover
 * error-message formatting, unaligned byte swapping, and the base class refusing every file. They
 * also cover per-class references, the reset of image properties before a read, Assign, and the
 * colour-manager sample-count checks. Bitmap preparation must refuse oversized images and
 * too-short pixel data before it allocates anything. Progress phases must send their starting,
 * running and ending notifications even when a load error unwinds through them.
 */
#include "readers/vantor_graphic.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <cstdio>
#include <functional>
#include <vector>

#include "base/exceptions.h"

namespace vermaline {
namespace {

// A reader that opens the base's protected set-up to the tests.
class TTestReader : public TVantorGraphic {
public:
    using TVantorGraphic::PrepareBitmap;
    using TVantorGraphic::SetupColorManager;
    using TVantorGraphic::TPixelData;
};

// Returns the message of an EInvalidGraphic raised by the callable, or a fixed text when nothing
// is raised; any other exception type escapes and fails the test.
std::string RaisedMessage(const std::function<void()>& raise) {
    try {
        raise();
    } catch (const EInvalidGraphic& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Each %s takes the next string of the list in turn; the third case shows that %% yields a single
// % and that a substituted "%s" is not scanned again.
TEST(GraphicErrors, FormatSubstitutesStringsInTurn) {
    EXPECT_EQ(RaisedMessage([] { RaiseGraphicErrorFmt(vsUnsupportedFeature, {vsCompressionScheme, "TIF/TIFF"}); }),
              "Impossible de charger l'image. Ce procédé de compression n'est pas pris en charge dans les fichiers TIF/TIFF.");
    EXPECT_EQ(RaisedMessage([] { RaiseGraphicErrorFmt(vsInvalidImage, {"PNG"}); }),
              "Impossible de charger l'image. Format de fichier PNG invalide ou inattendu.");
    EXPECT_EQ(RaisedMessage([] { RaiseGraphicErrorFmt("100%% %s", {"%s"}); }), "100% %s");
    EXPECT_EQ(RaisedMessage([] { RaiseGraphicError(vsUnknownCriticalChunk); }), vsUnknownCriticalChunk);
}

// Starting at offset 1 puts the words on an odd address. SwapShortArray swaps bytes 1-2 and 3-4;
// SwapLongArray then reverses 02 01 04 03 into 03 04 01 02, and 05 06 07 08 into 08 07 06 05,
// leaving byte 0 alone.
TEST(ByteOrder, SwapsInPlaceWithoutAlignment) {
    std::array<uint8_t, 9> bytes{0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    SwapShortArray(bytes.data() + 1, 2);
    EXPECT_EQ(bytes, (std::array<uint8_t, 9>{0xFF, 0x02, 0x01, 0x04, 0x03, 0x05, 0x06, 0x07, 0x08}));
    SwapLongArray(bytes.data() + 1, 2);
    EXPECT_EQ(bytes, (std::array<uint8_t, 9>{0xFF, 0x03, 0x04, 0x01, 0x02, 0x08, 0x07, 0x06, 0x05}));
    EXPECT_EQ(SwapLong(0x11223344u), 0x44332211u);
}

// Even a "BM" header is refused by the base class, and the stream is left where it was found. The
// path overload raises EFOpenError for a missing file rather than answering false.
TEST(VantorGraphic, BaseAcceptsNoContent) {
    const uint8_t data[] = {'B', 'M', 0, 0};
    TBytesStream stream(data, sizeof data);
    stream.SetPosition(1);
    EXPECT_FALSE(TVantorGraphic::CanLoad(stream));
    EXPECT_EQ(stream.Position(), 1);

    const std::string path = ::testing::TempDir() + "vantor_can_load.bin";
    {
        TFileStream file(path, TFileMode::fmCreate);
        file.WriteBuffer(data, sizeof data);
    }
    EXPECT_FALSE(TVantorGraphic::CanLoad(path));
    EXPECT_FALSE(GraphicClassOf<TVantorGraphic>()->CanLoad(path));
    std::remove(path.c_str());
    EXPECT_THROW(TVantorGraphic::CanLoad(path), EFOpenError);
}

// GraphicClassOf hands back the same reference on every call for one class and a different one for
// another class.
TEST(VantorGraphic, ClassReferencesAreOnePerClass) {
    TGraphicClass vantor = GraphicClassOf<TVantorGraphic>();
    EXPECT_EQ(vantor, GraphicClassOf<TVantorGraphic>());
    EXPECT_NE(vantor, GraphicClassOf<TBitmap>());
    EXPECT_EQ(vantor->ClassName, "TVantorGraphic");
    EXPECT_TRUE(vantor->InheritsFromVantorGraphic());
    EXPECT_FALSE(GraphicClassOf<TBitmap>()->InheritsFromVantorGraphic());
    EXPECT_EQ(std::string(vantor->Create()->ClassName()), "TVantorGraphic");
}

// A failed read on a three-byte stream still resets every property first: zero or empty for most
// fields, ctUnknown for the compression kind, and 1.0 for gamma.
TEST(VantorGraphic, ReadImagePropertiesClearsWhatTheLastImageLeft) {
    TVantorGraphic graphic;
    TImageProperties& p = graphic.ImageProperties;
    p.ImageWidth = 7;
    p.Flags += TImageOption::ioBigEndian;
    p.Gamma = 0.45f;
    p.StripRowCounts = {1, 2, 3};
    p.CompressionKind = TCompressionType::ctLZW;
    p.PNGFilterMethod = 4;
    const uint8_t data[] = {1, 2, 3};
    TBytesStream stream(data, sizeof data);
    EXPECT_FALSE(graphic.ReadImageProperties(stream, 0));
    EXPECT_EQ(p.ImageWidth, 0u);
    EXPECT_TRUE(p.Flags.Empty());
    EXPECT_EQ(p.Gamma, 1.0f);
    EXPECT_TRUE(p.StripRowCounts.empty());
    EXPECT_EQ(p.CompressionKind, TCompressionType::ctUnknown);
    EXPECT_EQ(p.PNGFilterMethod, 0);
}

// Assign from a reader copies both the pixels and the image properties. Assign from a plain
// TBitmap copies only pixels and format, so the properties keep the values of the last reader.
TEST(VantorGraphic, AssignCopiesPropertiesOnlyFromReaders) {
    TTestReader source;
    source.PrepareBitmap(TPixelFormat::pf24bit, 3, 2);
    source.SetPixel(2, 1, RGB(10, 20, 30));
    source.ImageProperties.ImageWidth = 3;
    source.ImageProperties.StripRowCounts = {2};
    TVantorGraphic target;
    target.Assign(source);
    EXPECT_EQ(target.ImageProperties.ImageWidth, 3u);
    EXPECT_EQ(target.ImageProperties.StripRowCounts, TCardinalArray{2});
    EXPECT_EQ(target.GetPixel(2, 1), RGB(10, 20, 30));

    TBitmap plain(5, 4, TPixelFormat::pf8bit);
    target.Assign(plain);
    EXPECT_EQ(target.Width(), 5);
    EXPECT_EQ(target.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(target.ImageProperties.ImageWidth, 3u);  // untouched
}

// For each scheme, ColorFormatFits accepts exactly one sample count and csUnknown accepts none.
// SetupColorManager raises with the format name substituted when either the source (RGB with 5) or
// the target (BGR with 4) does not fit. On success it stores all six settings.
TEST(VantorGraphic, ColourSetUpRefusesSampleCountsTheConvertersDoNotWrite) {
    using enum TColorScheme;
    struct Case {
        TColorScheme scheme;
        uint8_t fits;  // the one sample count that fits, 0 for none
    };
    const Case cases[] = {{csUnknown, 0}, {csIndexed, 1}, {csG, 1},   {csGA, 1},     {csRGB, 3},    {csRGBA, 4},     {csBGR, 3},
                          {csBGRA, 4},    {csCMY, 3},     {csCMYK, 4}, {csCIELab, 3}, {csYCbCr, 3}, {csPhotoYCC, 3}};
    for (const Case& c : cases)
        for (uint8_t samples = 0; samples <= 5; ++samples)
            EXPECT_EQ(ColorFormatFits(c.scheme, samples), c.fits != 0 && samples == c.fits) << int(c.scheme) << " " << int(samples);

    TTestReader reader;
    EXPECT_EQ(RaisedMessage([&] { reader.SetupColorManager(csRGB, 8, 5, csBGR, 8, 3, "PCX"); }),
              "Format de couleur invalide dans le fichier PCX.");
    EXPECT_EQ(RaisedMessage([&] { reader.SetupColorManager(csRGB, 8, 3, csBGR, 8, 4, "PSD ou PDD"); }),
              "Format de couleur invalide dans le fichier PSD ou PDD.");
    reader.SetupColorManager(csCMYK, 16, 4, csBGR, 8, 3, "TIF/TIFF");
    EXPECT_EQ(reader.ColorManager.SourceColorScheme(), csCMYK);
    EXPECT_EQ(reader.ColorManager.SourceBitsPerSample(), 16);
    EXPECT_EQ(reader.ColorManager.SourceSamplesPerPixel(), 4);
    EXPECT_EQ(reader.ColorManager.TargetColorScheme(), csBGR);
    EXPECT_EQ(reader.ColorManager.TargetBitsPerSample(), 8);
    EXPECT_EQ(reader.ColorManager.TargetSamplesPerPixel(), 3);
}

// The oversized request raises with both sizes in the message and leaves the reader empty, so
// nothing was allocated.
TEST(VantorGraphic, BitmapSizeIsCheckedBeforeAllocation) {
    TTestReader reader;
    EXPECT_EQ(RaisedMessage([&] { reader.PrepareBitmap(TPixelFormat::pf24bit, 70000, 70000); }),
              "Image trop grande (70000 x 70000).");
    EXPECT_TRUE(reader.Empty());
    reader.PrepareBitmap(TPixelFormat::pf8bit, 4, 3);
    EXPECT_EQ(reader.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(reader.Width(), 4);
    EXPECT_EQ(reader.Height(), 3);
}

// Truncation handler for the tests: raises EReadError, which is then the exception that
// PrepareBitmap lets escape.
[[noreturn]] void RaiseShort(const char*) { throw EReadError("short"); }

// A 24-bit row of 100 pixels is 300 bytes, matching the third field. Zero bytes are refused even
// at an expansion of 1032.
TEST(VantorGraphic, PixelDataThatCannotFillTheImageIsRefusedBeforeAllocation) {
    const TTruncation shortage{"short", RaiseShort};
    using TPixelData = TTestReader::TPixelData;
    // 1000 rows of 300 bytes are 300000 bytes: 2344 bytes expanding 128 times can make them,
    // 2343 cannot; stored rows (expansion 1) need every byte.
    struct Case {
        TPixelData data;
        bool refused;
    };
    const Case cases[] = {
        {{2344, 128, 300, shortage}, false},
        {{2343, 128, 300, shortage}, true},
        {{300000, 1, 300, shortage}, false},
        {{299999, 1, 300, shortage}, true},
        {{0, 1032, 1, shortage}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.Bytes);
        TTestReader reader;
        if (c.refused) {
            EXPECT_THROW(reader.PrepareBitmap(TPixelFormat::pf24bit, 100, 1000, c.data), EReadError);
            EXPECT_TRUE(reader.Empty());
        } else {
            reader.PrepareBitmap(TPixelFormat::pf24bit, 100, 1000, c.data);
            EXPECT_EQ(reader.Height(), 1000);
        }
    }
    // The size limit comes first: an image too large says so whatever its data.
    TTestReader reader;
    // Zero bytes would also be refused as data, yet the size message appears, so the size check
    // runs first.
    EXPECT_EQ(RaisedMessage([&] { reader.PrepareBitmap(TPixelFormat::pf24bit, 70000, 70000, TPixelData{0, 1, 1, shortage}); }),
              "Image trop grande (70000 x 70000).");
}

// Records one OnProgress call; the defaulted == compares all five fields, so the rects and
// messages are checked exactly.
struct Notification {
    TProgressStage stage;
    int percent;
    bool redraw;
    TRect rect;
    std::string message;
    friend bool operator==(const Notification&, const Notification&) = default;
};

// Opening a phase sends psStarting with the phase text and the rect of row 0. Row(0, 1) sends
// psRunning with redraw set. Closing sends psEnding with the rect one row lower, Rect(0, 1, 5, 2).
TEST(Progress, PhasesAreOpenedRowsCountedAndPhasesClosed) {
    using enum TProgressStage;
    TVantorGraphic graphic;
    std::vector<Notification> seen;
    graphic.OnProgress = [&](TGraphic&, TProgressStage stage, uint8_t percent, bool redraw, const TRect& rect,
                             const std::string& message) { seen.push_back({stage, percent, redraw, rect, message}); };
    {
        TProgressPhase phase(graphic, vsTransfering, 5);
        phase.Row(0, 1);
    }
    EXPECT_EQ(seen, (std::vector<Notification>{{psStarting, 0, false, Rect(0, 0, 5, 1), "Transfert..."},
                                               {psRunning, 0, true, Rect(0, 0, 5, 1), ""},
                                               {psEnding, 0, false, Rect(0, 1, 5, 2), ""}}));
    // Here the phase is left by an exception after two rows. Row(1, 3) reports 33 percent for row
    // 1, and psEnding is still sent during unwinding with the rect of row 2.
    seen.clear();
    try {
        TProgressPhase phase(graphic, vsLoadingData, 2);
        phase.Row(0, 3);
        phase.Row(1, 3);
        throw EInvalidGraphic("x");
    } catch (const EInvalidGraphic&) {
    }
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].message, "Chargement des données...");
    EXPECT_EQ(seen[2], (Notification{psRunning, 33, true, Rect(0, 1, 2, 2), ""}));
    EXPECT_EQ(seen[3], (Notification{psEnding, 0, false, Rect(0, 2, 2, 3), ""}));
}

// An EAbort thrown by the handler at psEnding reaches the caller when the phase closes normally.
// When an EInvalidGraphic is already propagating, that load error is what the caller sees.
TEST(Progress, AHandlerMayAbortAtTheEndButNeverHidesALoadError) {
    TVantorGraphic graphic;
    graphic.OnProgress = [](TGraphic&, TProgressStage stage, uint8_t, bool, const TRect&, const std::string&) {
        if (stage == TProgressStage::psEnding) throw EAbort();
    };
    EXPECT_THROW({ TProgressPhase phase(graphic, vsPreparing, 1); }, EAbort);
    EXPECT_THROW(
        {
            TProgressPhase phase(graphic, vsPreparing, 1);
            RaiseGraphicError("x");
        },
        EInvalidGraphic);
}

// The result is y * 100 / height rounded to nearest: 2/3 gives 67, 1/8 (12.5) gives 13, 1/201
// gives 0. 4000000000/4000000001 gives 100, so the product does not wrap at 32 bits, and a height
// of 0 gives 0 instead of dividing by zero.
TEST(Progress, PercentIsRoundedToNearest) {
    struct Case {
        uint32_t y, height;
        int percent;
    };
    for (const Case c : {Case{0, 7, 0}, Case{1, 3, 33}, Case{2, 3, 67}, Case{1, 8, 13}, Case{1, 200, 1}, Case{1, 201, 0},
                         Case{99, 100, 99}, Case{4000000000u, 4000000001u, 100}, Case{3, 0, 0}})
        EXPECT_EQ(ProgressPercent(c.y, c.height), c.percent) << c.y << "/" << c.height;
}

} // namespace
} // namespace vermaline
