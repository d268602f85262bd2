// Loading a TIFF image: the colour set-up, the decoder of the compression, the strips or tiles
// decoded into the image's rows (separate planes each in its own rows), the predictor, and the
// rows converted into the bitmap.
#include "formats/readers/tiff.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "codecs/ccitt_fax3_decoder.h"
#include "codecs/ccitt_fax4_decoder.h"
#include "codecs/ccitt_mh_decoder.h"
#include "codecs/lz77_decoder.h"
#include "codecs/packbits_rle_decoder.h"
#include "codecs/thunder_decoder.h"
#include "codecs/tiff_jpeg_decoder.h"
#include "codecs/tiff_lzw_decoder.h"
#include "formats/decoding_limits.h"
#include "formats/readers/tiff_tags.h"

namespace vermaline {
namespace {

[[noreturn]] void Fail(const char* message) { RaiseGraphicErrorFmt(message, {kTIFFLabel}); }

bool IsGreyOrIndexed(TColorScheme scheme) { return scheme == TColorScheme::csG || scheme == TColorScheme::csIndexed; }

TColorScheme TargetSchemeOf(TColorScheme source) {
    using enum TColorScheme;
    switch (source) {
    case csRGBA: return csBGRA;
    case csRGB:
    case csBGR:
    case csCMY:
    case csCMYK:
    case csCIELab:
    case csYCbCr: return csBGR;
    default: return source;
    }
}

bool IsJPEG(TCompressionType kind) { return kind == TCompressionType::ctJPEG || kind == TCompressionType::ctOJPEG; }

} // namespace

void TTIFFGraphic::SetupColors(TStream& stream) {
    TImageProperties& p = ImageProperties;
    const unsigned bits = p.SampleBits;
    TColorScheme source = p.Scheme;
    uint8_t samples = p.SampleCount;
    // libjpeg hands over grey, or blue, green, red whatever the JPEG colour space was. Separate
    // planes are decoded one component each, so their samples stay what the file says; their
    // subsampled chroma planes would need enlarging, which is not done.
    if (IsJPEG(p.CompressionKind) && p.PlanarLayout == 2) {
        if (source == TColorScheme::csYCbCr && HasSubsampledChroma()) Fail(vsInvalidColorFormat);
    } else if (IsJPEG(p.CompressionKind) && source != TColorScheme::csG) {
        source = TColorScheme::csBGR;
    }
    // Samples the bitmap can take: grey and indices of 1, 2, 4, 8 or 16 bits (indices up to
    // 8), colours of 8 or 16 bits.
    const bool greyBits = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
    if (IsGreyOrIndexed(source) ? !greyBits || (source == TColorScheme::csIndexed && bits > 8) : bits != 8 && bits != 16)
        Fail(vsInvalidColorFormat);
    // Two-bit samples go to a 4-bit bitmap, 16-bit ones to 8 bits.
    const uint8_t targetBits = static_cast<uint8_t>(bits == 16 ? 8 : bits == 2 ? 4 : bits);
    const TColorScheme target = TargetSchemeOf(source);
    const uint8_t targetSamples = source == TColorScheme::csCMYK ? 3 : samples;
    ColorManager.SourceFlags = {};
    if (p.Flags.Contains(TImageOption::ioBigEndian)) ColorManager.SourceFlags.Include(TConvertOption::coNeedByteSwap);
    if (source == TColorScheme::csCIELab) ColorManager.SourceFlags.Include(TConvertOption::coLabByteRange);
    SetupColorManager(source, static_cast<uint8_t>(bits), samples, target, targetBits, targetSamples, kTIFFLabel);
    if (source == TColorScheme::csYCbCr) {
        // The colour manager checks the factors (1, 2 or 4, vertical not above horizontal).
        ColorManager.SetYCbCrParameters(YCbCrWeights, p.ChromaSubsampling[0], p.ChromaSubsampling[1]);
        // Data units are unpacked for 8-bit samples in one plane without extra samples; the
        // predictor has no defined meaning over them.
        const bool predictor = p.PredictorKind == 2 && p.CompressionKind != TCompressionType::ctNone;
        if (HasDataUnits() && (bits != 8 || StoredSamples != 3 || p.PlanarLayout == 2 || predictor))
            Fail(vsInvalidColorFormat);
    }
    SetupYCbCrCodes();

    if (source == TColorScheme::csIndexed) {
        // The map holds 3 × 2^bits words; a shorter one is not a palette of this image.
        const uint32_t entries = 1u << bits;
        uint32_t index;
        if (!FindTag(tiff::kColorMap, index) || IFDEntries[index].ValueCount < 3 * entries) Fail(vsInvalidPalette);
        TCardinalArray words;
        GetValueList(stream, tiff::kColorMap, words);
        ColorMapWords.assign(3 * entries, 0);
        for (size_t i = 0; i < ColorMapWords.size(); ++i) ColorMapWords[i] = static_cast<uint16_t>(words[i]);
        // Each colour is the high byte of its word, as TIFF readers take it.
        std::vector<uint8_t> colors(ColorMapWords.size());
        for (size_t i = 0; i < colors.size(); ++i) colors[i] = static_cast<uint8_t>(ColorMapWords[i] >> 8);
        SetPalette(ColorManager.CreateColorPalette({colors.data(), colors.data() + entries, colors.data() + 2 * entries},
                                                   TRawPaletteFormat::pfPlane8Triple, entries, false));
    } else if (IsGreyOrIndexed(target)) {
        SetPalette(ColorManager.CreateGrayscalePalette(p.Flags.Contains(TImageOption::ioMinIsWhite)));
    }
}

void TTIFFGraphic::SetupYCbCrCodes() {
    YCbCrCodes.clear();
    const TFloatArray& range = ReferenceBlackWhite;
    if (ColorManager.SourceColorScheme() != TColorScheme::csYCbCr || ImageProperties.SampleBits != 8 || range.size() < 6)
        return;
    if (range[0] == 0 && range[1] == 255 && range[2] == 128 && range[3] == 255 && range[4] == 128 && range[5] == 255) return;
    YCbCrCodes.resize(3);
    for (size_t k = 0; k < 3; ++k) {
        // Luma from its black and white codes to 0..255, chroma from its zero and top codes to
        // 128..255 (and as far below), as libtiff scales them.
        const double zero = range[2 * k], top = range[2 * k + 1], span = top != zero ? top - zero : 1;
        for (int code = 0; code < 256; ++code) {
            const double value = k == 0 ? (code - zero) * 255 / span : 128 + (code - zero) * 127 / span;
            YCbCrCodes[k][code] = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
        }
    }
}

bool TTIFFGraphic::HasSubsampledChroma() const {
    const TImageProperties& p = ImageProperties;
    return p.Scheme == TColorScheme::csYCbCr && p.ChromaSubsampling.size() >= 2 &&
           (p.ChromaSubsampling[0] != 1 || p.ChromaSubsampling[1] != 1);
}

bool TTIFFGraphic::HasDataUnits() const { return HasSubsampledChroma() && !IsJPEG(ImageProperties.CompressionKind); }

std::unique_ptr<TDecoder> TTIFFGraphic::CreateDecoder(TStream& stream) {
    using enum TCompressionType;
    const TImageProperties& p = ImageProperties;
    const bool reversed = p.Flags.Contains(TImageOption::ioReversed);
    switch (p.CompressionKind) {
    case ctNone: return nullptr;
    case ctPackedBits: return std::make_unique<TPackbitsRLEDecoder>();
    case ctFax3: return std::make_unique<TCCITTFax3Decoder>(GetValue(tiff::kT4Options, 0), reversed, false, p.ImageWidth);
    case ctFax4: return std::make_unique<TCCITTFax4Decoder>(GetValue(tiff::kT6Options, 0), reversed, false, p.ImageWidth);
    case ctFaxRLE:
    case ctFaxRLEW:
        return std::make_unique<TCCITTMHDecoder>(GetValue(tiff::kT4Options, 0), reversed, p.CompressionKind == ctFaxRLEW,
                                                 p.ImageWidth);
    case ctJPEG: {
        GetValueList(stream, tiff::kJPEGTables, ImageProperties.JPEGTableData);
        auto decoder = std::make_unique<TTIFFJPEGDecoder>(&ImageProperties);
        decoder->OnWarning = OnWarning;
        return decoder;
    }
    case ctThunderscan: return std::make_unique<TThunderDecoder>(p.ImageWidth);
    case ctLZW: return std::make_unique<TTIFFLZWDecoder>();
    case ctLZ77: return std::make_unique<TLZ77Decoder>(Z_PARTIAL_FLUSH, true);
    default: RaiseGraphicErrorFmt(vsUnsupportedFeature, {vsCompressionScheme, kTIFFLabel});
    }
}

void TTIFFGraphic::LoadFromStream(TStream& stream) {
    Clear();
    StartPosition = stream.Position();
    if (!TTIFFGraphic::ReadImageProperties(stream, 0)) Fail(vsInvalidImage);
    TImageProperties& p = ImageProperties;
    std::optional<TProgressPhase> phase(std::in_place, *this, vsPreparing, p.ImageWidth);

    SetupColors(stream);
    const TPixelFormat format = ColorManager.GetPixelFormat(1);
    PrepareBitmap(format, p.ImageWidth, p.ImageHeight);
    SetAlphaChannel(ColorManager.TargetColorScheme() == TColorScheme::csBGRA);

    std::unique_ptr<TDecoder> decoder = CreateDecoder(stream);
    // The image's samples as the file lays them out, each plane in rows of its own.
    if (StoredSamples == 0 || uint32_t(p.SampleBits) * StoredSamples > 128) Fail(vsInvalidColorFormat);
    CheckImageSize(p.ImageWidth, p.ImageHeight, int(p.SampleBits * StoredSamples));
    const uint32_t planes = p.PlanarLayout == 2 ? StoredSamples : 1;
    const uint64_t planeRowBytes = PackedRowBytes(p.ImageWidth, p.SampleBits * int(StoredSamples / planes));
    // Single-plane strips are converted as they are decoded; planes and tiles are gathered
    // in a whole image first.
    const bool direct = planes == 1 && !p.Flags.Contains(TImageOption::ioTiled);
    const uint64_t imageBytes = direct ? 0 : planeRowBytes * p.ImageHeight * planes;
    std::vector<uint8_t> image(static_cast<size_t>(imageBytes), 0);
    if (decoder) decoder->DecodeInit();
    phase.emplace(*this, vsTransfering, p.ImageWidth);
    DecodeImage(stream, decoder.get(), image, planeRowBytes, *phase);
    if (decoder) decoder->DecodeEnd();
    decoder.reset();
    if (!direct) ConvertRows(image, planeRowBytes, *phase);
}

} // namespace vermaline
