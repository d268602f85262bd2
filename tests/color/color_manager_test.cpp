// Settings, checks and messages of the colour manager, the choice of row converter and the
// derived tables (gamma, YCbCr lookups, pixel formats).
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "color_test_util.h"

namespace vermaline {
namespace {

using enum TColorScheme;
using test::ManagerSetup;
namespace msg = color_messages;

// Runs f and returns the text of the EColorConversionError it throws, or the sentinel "(no
// exception)" when it returns normally; any other exception type is not caught here and fails the
// test.
template <class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const EColorConversionError& e) {
        return e.what();
    }
    return "(no exception)";
}

// A fresh manager starts as an 8-bit RGB source and BGR target. It has no converter until the
// first ConvertRow prepares one, so NeedsPreparation is true and RowConverter is null beforehand.
TEST(ColorManager, NewManagerConvertsRGBToBGRChosenAtFirstRow) {
    TColorManager m;
    EXPECT_TRUE(m.NeedsPreparation());
    EXPECT_EQ(m.RowConverter(), nullptr);
    const uint8_t source[] = {10, 20, 30};
    uint8_t target[3] = {};
    m.ConvertRow({source}, target, 1, 0xFF);
    EXPECT_EQ(m.RowConverter(), &TColorManager::RowConvertRGB2BGR);
    EXPECT_FALSE(m.NeedsPreparation());
    // The single pixel 10, 20, 30 comes out with its first and third samples exchanged.
    EXPECT_EQ(target[0], 30);
    EXPECT_EQ(target[1], 20);
    EXPECT_EQ(target[2], 10);
}

TEST(ColorManager, ExceptionDerivesFromPlatformException) {
    TColorManager m;
    // Error throws a type that a handler for the platform's Exception catches, and the message
    // passes through unchanged.
    EXPECT_THROW(m.Error("x"), Exception);
    EXPECT_EQ(MessageOf([&] { m.Error("un texte"); }), "un texte");
}

TEST(ColorManager, BitsPerSampleSettersAcceptOneToSixteen) {
    // One body covers both sides: the flag picks the source or the target setter and getter.
    for (const bool source : {true, false}) {
        TColorManager m;
        const auto set = [&](uint8_t v) { source ? m.SetSourceBitsPerSample(v) : m.SetTargetBitsPerSample(v); };
        const auto get = [&] { return source ? m.SourceBitsPerSample() : m.TargetBitsPerSample(); };
        for (const uint8_t bad : {0, 17, 255}) {
            EXPECT_EQ(MessageOf([&] { set(bad); }), msg::kInvalidBitsPerSample);
            // Values 0 and anything above 16 are refused with kInvalidBitsPerSample, and the
            // default of 8 survives.
            EXPECT_EQ(get(), 8) << "a refused value leaves the old one";
        }
        // Preparing here clears the mark, so the NeedsPreparation check after the loop can only be
        // true because the setters marked the manager.
        m.PrepareConversion();
        for (int v = 1; v <= 16; ++v) {
            set(uint8_t(v));
            EXPECT_EQ(get(), v);
        }
        EXPECT_TRUE(m.NeedsPreparation());
        m.PrepareConversion();
        set(16);
        EXPECT_FALSE(m.NeedsPreparation()) << "an unchanged value does not mark the manager";
    }
}

TEST(ColorManager, SamplesPerPixelSettersAcceptOneThreeFour) {
    // 1, 3 and 4 samples are accepted on either side. 0, 2, 5 and 8 are refused and leave the
    // default of 3.
    for (const bool source : {true, false}) {
        TColorManager m;
        const auto set = [&](uint8_t v) { source ? m.SetSourceSamplesPerPixel(v) : m.SetTargetSamplesPerPixel(v); };
        const auto get = [&] { return source ? m.SourceSamplesPerPixel() : m.TargetSamplesPerPixel(); };
        for (const uint8_t bad : {0, 2, 5, 8}) {
            EXPECT_EQ(MessageOf([&] { set(bad); }), msg::kInvalidSamplesPerPixel);
            EXPECT_EQ(get(), 3);
        }
        for (const uint8_t good : {1, 3, 4}) {
            set(good);
            EXPECT_EQ(get(), good);
        }
    }
}

TEST(ColorManager, SchemeChangeMarksForPreparation) {
    TColorManager m;
    m.PrepareConversion();
    // csRGB is already the source default, so this call changes nothing and does not mark; the
    // target default is BGR, so the next call does.
    m.SetSourceColorScheme(csRGB);
    EXPECT_FALSE(m.NeedsPreparation());
    m.SetTargetColorScheme(csRGB);
    EXPECT_TRUE(m.NeedsPreparation());
    m.PrepareConversion();
    m.SetGamma(1.5f, 2.2f);
    m.SetYCbCrParameters(std::vector<float>{0.3f}, 2, 1);
    EXPECT_FALSE(m.NeedsPreparation()) << "gamma, weights and subsampling do not mark the manager";
}

TEST(ColorManager, GreyToColourIsRefusedEveryRow) {
    TColorManager m;
    test::Configure(m, ManagerSetup{csG, csBGR, 8, 8, 1, 3});
    const uint8_t row[4] = {};
    uint8_t out[12] = {};
    // The refusal comes from ConvertRow on every call, not just the first. The converter stays
    // null and the manager stays marked, so each row checks the pair again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(MessageOf([&] { m.ConvertRow({row}, out, 4, 0xFF); }), msg::kIndexedMismatch);
        EXPECT_TRUE(m.NeedsPreparation());
        EXPECT_EQ(m.RowConverter(), nullptr);
    }
    test::Configure(m, ManagerSetup{csRGB, csIndexed, 8, 8, 3, 1});
    // An RGB source with an indexed target fails with the same message, raised by
    // PrepareConversion itself.
    EXPECT_EQ(MessageOf([&] { m.PrepareConversion(); }), msg::kIndexedMismatch);
}

TEST(ColorManager, MissingConverterIsReported) {
    // Each pair has no converter: CMY, an unknown source, CMYK as a target and YCbCr as a target;
    // the failure shows only when a row is converted.
    for (const auto& [source, target] : {std::pair{csCMY, csBGR}, {csUnknown, csBGR}, {csCMYK, csCMYK},
                                         {csRGB, csYCbCr}}) {
        TColorManager m;
        test::Configure(m, ManagerSetup{source, target});
        const uint8_t row[4] = {};
        uint8_t out[4] = {};
        EXPECT_EQ(MessageOf([&] { m.ConvertRow({row}, out, 1, 0xFF); }), msg::kNoConverter);
    }
}

// bs and bt are the source and target bits per sample; expected is the member the manager should
// select, or nullptr when none fits.
struct ChoiceCase {
    TColorScheme source;
    TColorScheme target;
    uint8_t bs;
    uint8_t bt;
    TConversionMethod expected;
};

TEST(ColorManager, PrepareConversionChoosesByTable) {
    using M = TColorManager;
    // The indexed pair picks a variant by which side is 16-bit. Grey below 8 bits and grey into
    // indexed use the 8-bit indexed path, and grey at 8 or 16 on both sides uses RowConvertGray.
    // Pairing 16 with 4 bits selects nothing, and GA needs an 8- or 16-bit source.
    const ChoiceCase cases[] = {
        {csIndexed, csIndexed, 16, 16, &M::RowConvertIndexedBoth16},
        {csIndexed, csIndexed, 16, 8, &M::RowConvertIndexedSource16},
        {csIndexed, csIndexed, 4, 16, &M::RowConvertIndexedTarget16},
        {csIndexed, csIndexed, 4, 8, &M::RowConvertIndexed8},
        {csIndexed, csG, 1, 1, &M::RowConvertIndexed8},
        {csG, csG, 2, 4, &M::RowConvertIndexed8},
        {csG, csIndexed, 12, 8, &M::RowConvertIndexed8},
        {csG, csG, 16, 8, &M::RowConvertGray},
        {csG, csG, 8, 16, &M::RowConvertGray},
        {csG, csG, 16, 4, nullptr},
        {csG, csG, 4, 16, nullptr},
        {csGA, csIndexed, 8, 8, &M::RowConvertGray},
        {csGA, csIndexed, 16, 8, &M::RowConvertGray},
        {csGA, csIndexed, 4, 8, nullptr},
        {csRGB, csRGB, 8, 8, &M::RowConvertRGB2RGB},
        {csRGBA, csRGBA, 8, 8, &M::RowConvertRGB2RGB},
        {csRGB, csBGR, 8, 8, &M::RowConvertRGB2BGR},
        {csRGBA, csBGRA, 16, 8, &M::RowConvertRGB2BGR},
        {csBGR, csRGBA, 8, 8, &M::RowConvertBGR2RGB},
        {csBGRA, csBGR, 8, 8, &M::RowConvertBGR2BGR},
        {csCMY, csBGR, 8, 8, nullptr},
        {csCMYK, csRGB, 8, 8, &M::RowConvertCMYK2RGB},
        {csCMYK, csBGRA, 8, 8, &M::RowConvertCMYK2BGR},
        {csCIELab, csRGBA, 8, 8, &M::RowConvertCIELAB2RGB},
        {csCIELab, csBGR, 8, 8, &M::RowConvertCIELAB2BGR},
        {csYCbCr, csRGB, 8, 8, &M::RowConvertYCbCr2RGB},
        {csYCbCr, csBGR, 8, 8, &M::RowConvertYCbCr2BGR},
        {csPhotoYCC, csRGB, 8, 8, &M::RowConvertPhotoYCC2RGB},
        {csPhotoYCC, csBGRA, 8, 8, &M::RowConvertPhotoYCC2BGR},
        {csRGB, csCMYK, 8, 8, nullptr},
        {csUnknown, csRGB, 8, 8, nullptr},
    };
    for (const auto& c : cases) {
        TColorManager m;
        test::Configure(m, ManagerSetup{c.source, c.target, c.bs, c.bt});
        // PrepareConversion does not throw for the nullptr rows: it leaves no converter, and the
        // error waits for ConvertRow.
        m.PrepareConversion();
        EXPECT_EQ(m.RowConverter(), c.expected) << int(c.source) << " -> " << int(c.target) << " " << int(c.bs)
                                                << "/" << int(c.bt);
        // The mark is cleared even when no converter was found.
        EXPECT_FALSE(m.NeedsPreparation());
    }
}

TEST(ColorManager, PrepareConversionMaintainsAlphaOption) {
    TColorManager m;
    test::Configure(m, ManagerSetup{csRGBA, csBGR});
    m.TargetFlags = {TConvertOption::coAlpha, TConvertOption::coApplyGamma};
    // An RGBA source gains coAlpha in SourceFlags. The BGR target, which has no alpha, loses
    // coAlpha from TargetFlags while coApplyGamma stays.
    m.PrepareConversion();
    EXPECT_TRUE(m.SourceFlags.Contains(TConvertOption::coAlpha));
    EXPECT_EQ(m.TargetFlags, TConvertOptions{TConvertOption::coApplyGamma});
    m.SetSourceColorScheme(csGA);
    m.SetTargetColorScheme(csG);
    m.PrepareConversion();
    EXPECT_TRUE(m.SourceFlags.Contains(TConvertOption::coAlpha));
    m.SetSourceColorScheme(csG);
    m.PrepareConversion();
    // Once the source is plain grey, preparing again removes the source alpha option that GA had
    // set.
    EXPECT_FALSE(m.SourceFlags.Contains(TConvertOption::coAlpha));
}

TEST(ColorManager, ConvertOptionsHaveTheirBitValues) {
    using enum TConvertOption;
    // Each option is one bit: 1, 2, 4, 8, 16. The two enum ordinals below are fixed as well, so
    // reordering either enum fails here.
    EXPECT_EQ(TConvertOptions{coAlpha}.Bits(), 1);
    EXPECT_EQ(TConvertOptions{coApplyGamma}.Bits(), 2);
    EXPECT_EQ(TConvertOptions{coNeedByteSwap}.Bits(), 4);
    EXPECT_EQ(TConvertOptions{coLabByteRange}.Bits(), 8);
    EXPECT_EQ(TConvertOptions{coLabChromaOffset}.Bits(), 16);
    EXPECT_EQ(int(TColorScheme::csPhotoYCC), 12);
    EXPECT_EQ(int(TRawPaletteFormat::pfPlane16Quad), 7);
}

TEST(ColorManager, SubsamplingChecks) {
    struct Case {
        uint8_t h, v;
        const char* message;
    };
    // Horizontal 1, 2 or 4 with vertical 1 or 2, never above horizontal, is accepted. Vertical
    // above horizontal gives kVerticalSubsampling unless a value is itself invalid: 3 or 0 gives
    // kInvalidSubsampling, which wins for 3, 4.
    const Case cases[] = {{1, 1, nullptr}, {2, 2, nullptr}, {4, 1, nullptr}, {4, 2, nullptr},
                          {2, 4, msg::kVerticalSubsampling}, {1, 2, msg::kVerticalSubsampling},
                          {3, 1, msg::kInvalidSubsampling}, {1, 3, msg::kInvalidSubsampling},
                          {0, 0, msg::kInvalidSubsampling}, {3, 4, msg::kInvalidSubsampling}};
    for (const auto& c : cases) {
        TColorManager m;
        const float weights[] = {0.2125f, 0.7154f, 0.0721f};
        const std::string got = MessageOf([&] { m.SetYCbCrParameters(weights, c.h, c.v); });
        EXPECT_EQ(got, c.message ? c.message : "(no exception)") << int(c.h) << "," << int(c.v);
        EXPECT_EQ(m.LumaWeights()[1], 0.7154f) << "weights are stored before the checks";
        // A refused pair leaves both subsampling factors at 1.
        EXPECT_EQ(m.SubsamplingH(), c.message ? 1 : c.h);
        EXPECT_EQ(m.SubsamplingV(), c.message ? 1 : c.v);
    }
}

TEST(ColorManager, FewerWeightsKeepTheOthers) {
    TColorManager m;
    // Only the weights supplied are replaced: after one value the green weight keeps its default
    // 0.587, and an empty list changes nothing.
    m.SetYCbCrParameters(std::vector<float>{0.5f}, 1, 1);
    EXPECT_EQ(m.LumaWeights()[0], 0.5f);
    EXPECT_EQ(m.LumaWeights()[1], 0.587f);
    m.SetYCbCrParameters(std::vector<float>{}, 1, 1);
    EXPECT_EQ(m.LumaWeights()[0], 0.5f);
}

TEST(ColorManager, YCbCrLookupValues) {
    TColorManager m;
    m.SetSourceColorScheme(csYCbCr);
    m.CreateYCbCrLookup();
    // With the default red weight 0.299 the Cr-to-red factor is 2 - 2 x 0.299 = 1.402: 127 x 1.402
    // = 178.05 gives 178, -128 x 1.402 = -179.46 gives -179, and 128 is the zero point.
    EXPECT_EQ(m.CrToRed()[255], 178);
    EXPECT_EQ(m.CrToRed()[0], -179);
    EXPECT_EQ(m.CrToRed()[128], 0);
    EXPECT_EQ(m.CbToBlue()[255], 225);   // 127 x 1.772 = 225.04
    EXPECT_EQ(m.CbToBlue()[0], -227);    // -128 x 1.772 = -226.8
    EXPECT_EQ(m.CrToGreen()[255], -91);  // -(127 x 0.71414)
    EXPECT_EQ(m.CbToGreen()[0], 44);     // -(-128 x 0.34414)
    EXPECT_NEAR(m.ChromaFactors()[1], 0.71414f, 1e-5);
    EXPECT_NEAR(m.ChromaFactors()[3], 0.34414f, 1e-5);

    m.SetSourceColorScheme(csPhotoYCC);
    m.CreateYCbCrLookup();
    // PhotoYCC centres Cr on 137 and Cb on 156 instead of 128, so those entries are 0 and 255
    // reaches only 118 and 99 above the centre.
    EXPECT_EQ(m.CrToRed()[137], 0);
    EXPECT_EQ(m.CbToBlue()[156], 0);
    // Photo-CD's own factors, relative to the stored luma: 1.8215 / 1.3584 and 2.2179 / 1.3584.
    EXPECT_EQ(m.CrToRed()[255], 158);     // 118 x 1.34092 = 158.2
    EXPECT_EQ(m.CbToBlue()[255], 162);    // 99 x 1.63273 = 161.6
    EXPECT_EQ(m.CrToGreen()[0], 94);      // 137 x 0.68253 = 93.5
    EXPECT_EQ(m.CbToGreen()[0], 49);      // 156 x 0.31675 = 49.4
}

TEST(ColorManager, YCbCrLookupSurvivesDegenerateWeights) {
    TColorManager m;
    m.SetSourceColorScheme(csYCbCr);
    m.SetYCbCrParameters(std::vector<float>{0.0f, 0.0f, 0.0f}, 1, 1);
    m.CreateYCbCrLookup();  // green weight 0: the factors are not finite
    // With all weights 0 the factors divide by zero, yet every entry stays within 2^20 in
    // magnitude.
    for (int i = 0; i < 256; ++i) EXPECT_LE(std::abs(int64_t(m.CrToGreen()[i])), int64_t(1) << 20);
}

TEST(ColorManager, GammaTable) {
    TColorManager m;
    EXPECT_EQ(m.SourceGamma(), 1.0f);
    EXPECT_EQ(m.OutputGamma(), 2.2f);
    // The table is 255 x (i / 255) raised to 1 / (source gamma x output gamma), rounded. The
    // defaults 1.0 and 2.2 give the exponent 1 / 2.2.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(m.GammaTable()[i], std::lround(255 * std::pow(i / 255.0, 1 / 2.2))) << i;
    m.SetGamma(1 / 2.2f, 2.2f);
    // 1 / 2.2 times 2.2 makes the exponent 1, so every entry equals its index.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(m.GammaTable()[i], i);
    // Zero or negative gammas are replaced by the defaults 1.0 and 2.2 instead of being stored.
    m.SetGamma(0.0f, -1.0f);
    EXPECT_EQ(m.SourceGamma(), 1.0f);
    EXPECT_EQ(m.OutputGamma(), 2.2f);
    EXPECT_EQ(m.GammaTable()[128], std::lround(255 * std::pow(128 / 255.0, 1 / 2.2)));
    m.SetGamma(0.45455f, 1.0f);
    // 0.45455 x 1.0 gives the exponent 1 / 0.45455, roughly 2.2, which darkens the middle value.
    EXPECT_EQ(m.GammaTable()[128], std::lround(255 * std::pow(128 / 255.0, 1 / 0.45455)));
}

// Every user of the table indexes it with an 8-bit colour value, so it stays an 8-bit to 8-bit
// table whatever the sample depths are when SetGamma runs.
TEST(ColorManager, GammaTableIsEightBitAtLowDepths) {
    TColorManager m;
    m.SetSourceBitsPerSample(4);
    m.SetTargetBitsPerSample(4);
    m.SetGamma(1.0f, 1.0f);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(m.GammaTable()[i], i);
}

TEST(ColorManager, GetPixelFormat) {
    using enum TPixelFormat;
    struct Case {
        uint8_t samples, bits;
        TPixelFormat expected;
    };
    // One sample: 1 bit is pf1bit, 2 to 4 bits pf4bit, 5 to 7 pfCustom, 8 and 16 pf8bit. Three
    // samples: up to 5 bits pf15bit, then pf24bit. Four samples: 8 or 16 bits pf32bit, 4 bits
    // pfCustom.
    const Case cases[] = {{1, 1, pf1bit},   {1, 2, pf4bit},   {1, 4, pf4bit},   {1, 5, pfCustom}, {1, 7, pfCustom},
                          {1, 8, pf8bit},   {1, 16, pf8bit},  {3, 1, pf15bit},  {3, 5, pf15bit},  {3, 6, pf24bit},
                          {3, 8, pf24bit},  {3, 16, pf24bit}, {4, 4, pfCustom}, {4, 8, pf32bit},  {4, 16, pf32bit}};
    for (const auto& c : cases) {
        TColorManager m;
        m.SetTargetSamplesPerPixel(c.samples);
        m.SetTargetBitsPerSample(c.bits);
        EXPECT_EQ(m.GetPixelFormat(1), c.expected) << int(c.samples) << "x" << int(c.bits);
        // Argument 0 reads the source side, which keeps its default of 3 samples of 8 bits until
        // it is set below.
        EXPECT_EQ(m.GetPixelFormat(0), pf24bit) << "the source side keeps its own layout";
        m.SetSourceSamplesPerPixel(c.samples);
        m.SetSourceBitsPerSample(c.bits);
        EXPECT_EQ(m.GetPixelFormat(0), c.expected);
    }
}

} // namespace
} // namespace vermaline
