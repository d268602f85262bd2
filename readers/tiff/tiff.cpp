// Loading a TIFF image: the colour set-up, the decoder of the compression, the strips or tiles
// decoded into the image's rows (separate planes each in its own rows), the predictor, and the
// rows converted into the bitmap.
#include "readers/tiff/tiff.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "codecs/ccitt_fax3_decoder.h"
#include "codecs/ccitt_fax4_decoder.h"
#include "codecs/ccitt_mh_decoder.h"
#include "codecs/lz77_decoder.h"
#include "codecs/lzma_decoder.h"
#include "codecs/packbits_rle_decoder.h"
#include "codecs/thunder_decoder.h"
#include "codecs/tiff_jpeg_decoder.h"
#include "codecs/tiff_lzw_decoder.h"
#include "codecs/webp_decoder.h"
#include "codecs/zstd_decoder.h"
#include "base/decoding_limits.h"
#include "readers/tiff/tiff_tags.h"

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
    const bool jpeg = IsJPEG(p.CompressionKind);
    // The scheme of the colour samples; alpha is added to the bitmap's pixels apart.
    TColorScheme source = p.Scheme == TColorScheme::csRGBA ? TColorScheme::csRGB
                        : p.Scheme == TColorScheme::csGA   ? TColorScheme::csG
                                                           : p.Scheme;
    uint8_t samples = static_cast<uint8_t>(std::min<uint32_t>(ColorSamples, 255));
    // libjpeg hands over grey, CMYK, or blue, green, red whatever the other JPEG colour spaces
    // were (old-style JPEG comes as the file's own samples). Separate
    // planes are decoded one component each, so their samples stay what the file says; their
    // subsampled chroma planes would need enlarging, which is not done.
    if (jpeg && p.PlanarLayout == 2) {
        if (source == TColorScheme::csYCbCr && HasSubsampledChroma()) Fail(vsInvalidColorFormat);
    } else if (p.CompressionKind == TCompressionType::ctJPEG && source != TColorScheme::csG && source != TColorScheme::csCMYK) {
        // One JPEG component a sample: three of them, interleaved.
        if (StoredSamples != 3) Fail(vsInvalidColorFormat);
        source = TColorScheme::csBGR;
        samples = 3;
    }
    const bool alpha = AlphaSample >= 0 && !jpeg;
    const bool greyOrIndexed = IsGreyOrIndexed(source);
    // Samples the colour manager takes as they are: grey and indices of 1, 2, 4, 8 or 16 bits
    // (indices up to 8), colours of 8 or 16 bits, unsigned.
    const bool greyBits = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
    const bool nativeBits = greyOrIndexed ? greyBits && (source != TColorScheme::csIndexed || bits <= 8) : bits == 8 || bits == 16;
    const TSampleLayout layout{bits, SampleFormat, FileByteOrder()};
    const bool planes = p.PlanarLayout == 2 && StoredSamples > 1;
    // Gathering moves whole bytes: samples of 8 or 16 bits.
    const bool gather = planes || samples != StoredSamples;
    if (jpeg) {
        if (!nativeBits || (gather && bits % 8 != 0)) Fail(vsInvalidColorFormat);
        RowRoute = gather ? TRowRoute::rrGather : TRowRoute::rrNative;
    } else if (alpha || SampleFormat != TSampleFormat::sfUnsigned || !nativeBits || (gather && bits % 8 != 0)) {
        // Indices are looked up as they are: unsigned, at most 8 bits. L*a*b* chroma is signed
        // in its own way and is read at 8 bits only.
        if (!SampleLayoutReadable(layout) ||
            (source == TColorScheme::csIndexed && (bits > 8 || SampleFormat != TSampleFormat::sfUnsigned)) ||
            (source == TColorScheme::csCIELab && (bits != 8 || SampleFormat != TSampleFormat::sfUnsigned)))
            Fail(vsInvalidColorFormat);
        RowRoute = TRowRoute::rrWiden;
    } else {
        RowRoute = gather ? TRowRoute::rrGather : TRowRoute::rrNative;
    }
    const bool widen = RowRoute == TRowRoute::rrWiden;
    const uint8_t sourceBits = static_cast<uint8_t>(widen ? 8 : bits);
    // Two-bit samples go to a 4-bit bitmap, 16-bit ones to 8 bits.
    const uint8_t targetBits = static_cast<uint8_t>(sourceBits == 16 ? 8 : sourceBits == 2 ? 4 : sourceBits);
    const TColorScheme target = TargetSchemeOf(source);
    const uint8_t targetSamples = source == TColorScheme::csCMYK ? 3 : samples;
    ColorManager.SourceFlags = {};
    if (p.Flags.Contains(TImageOption::ioBigEndian) && !widen) ColorManager.SourceFlags.Include(TConvertOption::coNeedByteSwap);
    if (source == TColorScheme::csCIELab) {
        ColorManager.SourceFlags.Include(TConvertOption::coLabByteRange);
        // The ICC's encoding stores a* and b* offset by 128 instead of signed.
        if (Photometric == 9) ColorManager.SourceFlags.Include(TConvertOption::coLabChromaOffset);
    }
    SetupColorManager(source, sourceBits, samples, target, targetBits, targetSamples, kTIFFLabel);
    if (source == TColorScheme::csYCbCr) {
        // The colour manager checks the factors (1, 2 or 4, vertical not above horizontal).
        ColorManager.SetYCbCrParameters(YCbCrWeights, p.ChromaSubsampling[0], p.ChromaSubsampling[1]);
        // Data units are unpacked for 8-bit samples in one plane without extra samples; the
        // predictor has no defined meaning over them.
        const bool predictor = p.PredictorKind == 2 && p.CompressionKind != TCompressionType::ctNone;
        if (HasDataUnits() && (bits != 8 || StoredSamples != 3 || p.PlanarLayout == 2 || predictor || widen))
            Fail(vsInvalidColorFormat);
    }
    SetupCodeMaps();
    GetValueList(stream, tiff::kICCProfile, IccProfile);
    CmykProfile.reset();
    // CMYK has no colours of its own: its profile gives them (ink 0 is none, TIFF's InkSet 1).
    if (source == TColorScheme::csCMYK && !jpeg && !alpha && (bits == 8 || bits == 16) &&
        SampleFormat == TSampleFormat::sfUnsigned && RowRoute != TRowRoute::rrWiden && !IccProfile.empty()) {
        const bool swapped = p.Flags.Contains(TImageOption::ioBigEndian) != (std::endian::native == std::endian::big);
        auto profile = std::make_unique<TCmykToSrgb>(IccProfile, false, bits == 16, swapped);
        if (profile->Valid()) CmykProfile = std::move(profile);
    }

    AlphaColors.clear();
    std::vector<uint8_t> colors;  // colour map: red, green and blue planes of 2^bits bytes
    uint32_t entries = 0;
    if (source == TColorScheme::csIndexed) {
        // The map holds 3 × 2^bits words; a shorter one is not a palette of this image.
        entries = 1u << bits;
        uint32_t index;
        if (!FindTag(tiff::kColorMap, index) || IFDEntries[index].ValueCount < 3 * entries) Fail(vsInvalidPalette);
        TCardinalArray words;
        GetValueList(stream, tiff::kColorMap, words);
        ColorMapWords.assign(3 * entries, 0);
        for (size_t i = 0; i < ColorMapWords.size(); ++i) ColorMapWords[i] = static_cast<uint16_t>(words[i]);
        // Each colour is the high byte of its word, as TIFF readers take it.
        colors.resize(ColorMapWords.size());
        for (size_t i = 0; i < colors.size(); ++i) colors[i] = static_cast<uint8_t>(ColorMapWords[i] >> 8);
    }
    if (alpha) {
        // Grey levels and indices with alpha become colours of a 32-bit bitmap.
        if (greyOrIndexed) {
            const bool minIsWhite = p.Flags.Contains(TImageOption::ioMinIsWhite);
            AlphaColors.resize(256);
            for (uint32_t v = 0; v < 256; ++v) {
                const uint8_t grey = static_cast<uint8_t>(minIsWhite ? 255 - v : v);
                AlphaColors[v] = v < entries ? std::array<uint8_t, 3>{colors[2 * entries + v], colors[entries + v], colors[v]}
                                             : std::array<uint8_t, 3>{grey, grey, grey};
            }
        }
    } else if (source == TColorScheme::csIndexed) {
        SetPalette(ColorManager.CreateColorPalette({colors.data(), colors.data() + entries, colors.data() + 2 * entries},
                                                   TRawPaletteFormat::pfPlane8Triple, entries, false));
    } else if (IsGreyOrIndexed(target)) {
        SetPalette(ColorManager.CreateGrayscalePalette(p.Flags.Contains(TImageOption::ioMinIsWhite)));
    }
}

void TTIFFGraphic::SetupCodeMaps() {
    CodeMaps.clear();
    if (ImageProperties.SampleBits != 8) return;
    if (Photometric == 10) {
        // ITU L*a*b* (ITU-T T.42): L* from 0 to 100 as for the CIE encoding, a* from -85 to 85
        // and b* from -75 to 125 over the codes, made the CIE encoding's signed values.
        CodeMaps.resize(3);
        for (int code = 0; code < 256; ++code) {
            CodeMaps[0][code] = static_cast<uint8_t>(code);
            CodeMaps[1][code] = static_cast<uint8_t>(int8_t(std::lround(-85 + code * 170.0 / 255)));
            CodeMaps[2][code] = static_cast<uint8_t>(int8_t(std::clamp(std::lround(-75 + code * 200.0 / 255), -128L, 127L)));
        }
        return;
    }
    const TFloatArray& range = ReferenceBlackWhite;
    if (ColorManager.SourceColorScheme() != TColorScheme::csYCbCr || range.size() < 6) return;
    if (range[0] == 0 && range[1] == 255 && range[2] == 128 && range[3] == 255 && range[4] == 128 && range[5] == 255) return;
    CodeMaps.resize(3);
    for (size_t k = 0; k < 3; ++k) {
        // Luma from its black and white codes to 0..255, chroma from its zero and top codes to
        // 128..255 (and as far below), as libtiff scales them.
        const double zero = range[2 * k], top = range[2 * k + 1], span = top != zero ? top - zero : 1;
        for (int code = 0; code < 256; ++code) {
            const double value = k == 0 ? (code - zero) * 255 / span : 128 + (code - zero) * 127 / span;
            CodeMaps[k][code] = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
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
        auto decoder = std::make_unique<TTIFFJPEGDecoder>(TTIFFJPEGImage{
            .ImageWidth = p.ImageWidth, .ImageHeight = p.ImageHeight, .Tiled = p.Flags.Contains(TImageOption::ioTiled),
            .TileSizeX = p.TileSizeX, .TileSizeY = p.TileSizeY,
            .RowsPerStrip = p.StripRowCounts.empty() ? p.ImageHeight : p.StripRowCounts[0],
            .SampleCount = p.SampleCount, .SampleBits = p.SampleBits, .Planar = p.PlanarLayout == 2,
            .YCbCr = p.Scheme == TColorScheme::csYCbCr, .CMYK = p.Scheme == TColorScheme::csCMYK,
            .ChromaSubsampling = p.ChromaSubsampling, .Tables = p.JPEGTableData, .RowCursor = &p.RowCursor,
            .StripCursor = &p.StripCursor, .StripTotal = &p.StripTotal, .LineBytes = &p.LineBytes});
        decoder->OnWarning = OnWarning;
        return decoder;
    }
    case ctThunderscan: return std::make_unique<TThunderDecoder>(p.ImageWidth);
    case ctLZW: return std::make_unique<TTIFFLZWDecoder>();
    case ctLZ77: return std::make_unique<TLZ77Decoder>(Z_PARTIAL_FLUSH, true);
    case ctLZMA: return std::make_unique<TLZMADecoder>();
    case ctZstd: return std::make_unique<TZstdDecoder>();
    case ctWebP:
        // 8-bit RGB or RGBA in one plane, each chunk a whole WebP image.
        if (p.SampleBits != 8 || p.PlanarLayout == 2 || (StoredSamples != 3 && StoredSamples != 4)) Fail(vsInvalidColorFormat);
        return std::make_unique<TWebPDecoder>(p.Flags.Contains(TImageOption::ioTiled) ? p.TileSizeX : p.ImageWidth, StoredSamples);
    default: RaiseGraphicErrorFmt(vsUnsupportedFeature, {vsCompressionScheme, kTIFFLabel});
    }
}

bool TTIFFGraphic::StoredSizeAllowed(uint64_t width, uint64_t height, uint64_t pixelBits) {
    return width <= INT32_MAX && height <= INT32_MAX && width * height <= kMaxImagePixels &&
           (width * pixelBits + 7) / 8 * height <= kMaxImageBytes;
}

void TTIFFGraphic::LoadFromStream(TStream& stream) {
    Clear();
    StartPosition = stream.Position();
    if (!TTIFFGraphic::ReadImageProperties(stream, 0)) Fail(vsInvalidImage);
    TImageProperties& p = ImageProperties;
    std::optional<TProgressPhase> phase(std::in_place, *this, vsPreparing, p.ImageWidth);

    SetupColors(stream);
    // Alpha is composited when the bitmap is drawn: straight blue, green, red, alpha pixels.
    const bool alpha = AlphaSample >= 0 && !IsJPEG(p.CompressionKind);
    // Short strips are read as far as they go, but Deflate data too small to fill the image at
    // zlib's largest expansion is refused before the image is allocated.
    std::optional<TPixelData> data;
    if (p.CompressionKind == TCompressionType::ctLZ77)
        if (const std::optional<uint64_t> held = DeflateBytesHeld(stream))
            data = TPixelData{*held, kMaxDeflateExpansion, PackedRowBytes(p.ImageWidth, int(p.SampleBits * StoredSamples)),
                              TTruncation{vsCompression, Fail}};
    PrepareBitmap(alpha ? TPixelFormat::pf32bit : ColorManager.GetPixelFormat(1), p.ImageWidth, p.ImageHeight, data);
    SetAlphaChannel(alpha);

    if (p.CompressionKind == TCompressionType::ctOJPEG) {
        phase.emplace(*this, vsTransfering, p.ImageWidth);
        DecodeOldJPEG(stream, *phase);
        return;
    }
    std::unique_ptr<TDecoder> decoder = CreateDecoder(stream);
    // The image's samples as the file lays them out, each plane in rows of its own.
    if (StoredSamples == 0 || StoredSamples > 64 || p.SampleBits == 0 || p.SampleBits > 64) Fail(vsInvalidColorFormat);
    if (!StoredSizeAllowed(p.ImageWidth, p.ImageHeight, uint64_t(p.SampleBits) * StoredSamples))
        throw EInvalidGraphic(Format(messages::kImageTooLarge, int(p.ImageWidth), int(p.ImageHeight)));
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
