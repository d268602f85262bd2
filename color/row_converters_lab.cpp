// CIE L*a*b* into sRGB (RGB or BGR order): L*a*b* relative to the D65 white to XYZ, XYZ to
// linear sRGB, then the sRGB transfer curve, as colour-managed viewers show such pictures. A
// target alpha sample is left as it is.
#include <array>
#include <cmath>

#include "color/row_kernels.h"

namespace vermaline {

namespace {

using namespace color_detail;

struct Lab {
    double L;
    double a;
    double b;
};

struct Rgb8 {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// The sRGB transfer curve from linear light (0..1, in 1/65535 steps) to 8-bit codes.
const std::array<uint8_t, 65536>& EncodeTable() {
    static const std::array<uint8_t, 65536> table = [] {
        std::array<uint8_t, 65536> codes{};
        for (size_t i = 0; i < codes.size(); ++i) {
            const double v = double(i) / 65535;
            const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            codes[i] = static_cast<uint8_t>(std::lround(255 * encoded));
        }
        return codes;
    }();
    return table;
}

uint8_t ToByte(double linear) {
    if (!(linear > 0)) return 0;
    if (linear >= 1) return 255;
    return EncodeTable()[static_cast<size_t>(std::lround(linear * 65535))];
}

Rgb8 LabToRgb(const Lab& lab) {
    // CIE's inverse of f, with the linear segment near black (epsilon 216/24389, kappa
    // 24389/27), and the D65 white point.
    constexpr double epsilon = 216.0 / 24389.0, kappa = 24389.0 / 27.0;
    const double fy = (lab.L + 16) / 116;
    const double fx = fy + lab.a / 500;
    const double fz = fy - lab.b / 200;
    const auto inverse = [&](double f) { return f * f * f > epsilon ? f * f * f : (116 * f - 16) / kappa; };
    const double x = 0.950456 * inverse(fx);
    const double y = lab.L > kappa * epsilon ? fy * fy * fy : lab.L / kappa;
    const double z = 1.088754 * inverse(fz);
    return Rgb8{ToByte(3.2404542 * x - 1.5371385 * y - 0.4985314 * z), ToByte(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z),
                ToByte(0.0556434 * x - 0.2040259 * y + 1.0572252 * z)};
}

// 8-bit samples: L* as 0..100, or 0..255 for 0..100 with coLabByteRange; a* and b* signed, or
// offset by 128 with coLabChromaOffset.
struct ByteLab {
    bool byteRange;
    bool chromaOffset;
    Lab operator()(uint8_t l, uint8_t a, uint8_t b) const {
        const auto chroma = [this](uint8_t v) { return chromaOffset ? double(int(v) - 128) : double(int8_t(v)); };
        return Lab{byteRange ? l / 2.55 : double(l), chroma(a), chroma(b)};
    }
};

// 16-bit samples (the TIFF encoding): L* as 0..65535 for 0..100; a* and b* signed 16-bit values
// in 1/256 units, or offset by 32768 with coLabChromaOffset.
struct WordLab {
    bool chromaOffset;
    Lab operator()(uint16_t l, uint16_t a, uint16_t b) const {
        const auto chroma = [this](uint16_t v) {
            return (chromaOffset ? double(int(v) - 32768) : double(int16_t(v))) / 256.0;
        };
        return Lab{l * 100.0 / 65535.0, chroma(a), chroma(b)};
    }
};

template <typename SIn, typename SOut, bool RedLast, bool Swap, size_t TargetStep, class Decode, class Source>
void ConvertPixels(Source source, uint8_t* target, uint32_t count, uint8_t mask, Decode decode) {
    constexpr size_t red = RedLast ? 2 : 0;
    constexpr size_t blue = RedLast ? 0 : 2;
    ForEachSelected<TargetStep * sizeof(SOut)>(target, count, mask, [&](uint8_t* t) {
        const Rgb8 rgb = LabToRgb(decode(Native<Swap>(source.Get(0)), Native<Swap>(source.Get(1)),
                                         Native<Swap>(source.Get(2))));
        const auto put = [&](size_t position, uint8_t value) {
            if constexpr (sizeof(SOut) == 1)
                Store<SOut>(t + position, value);
            else
                Store<SOut>(t + 2 * position, ScaleByteToWord(value));
        };
        put(red, rgb.red);
        put(1, rgb.green);
        put(blue, rgb.blue);
        source.Next();
    });
}

template <bool RedLast>
void ConvertLab(const TColorManager& manager, TSourceRow source, void* target, uint32_t count, uint8_t mask) {
    const unsigned bs = manager.SourceBitsPerSample();
    const unsigned bt = manager.TargetBitsPerSample();
    if ((bs != 8 && bs != 16) || (bt != 8 && bt != 16) || source.empty() || target == nullptr) return;
    const bool planar = source.size() > 1;
    if (planar && source.size() < 3) return;
    auto* out = static_cast<uint8_t*>(target);
    const bool byteRange = manager.SourceFlags.Contains(TConvertOption::coLabByteRange);
    const bool chromaOffset = manager.SourceFlags.Contains(TConvertOption::coLabChromaOffset);
    const bool swap = manager.SourceFlags.Contains(TConvertOption::coNeedByteSwap);
    const auto run = [&](auto sampleIn, auto sampleOut) {
        using SIn = decltype(sampleIn);
        using SOut = decltype(sampleOut);
        constexpr bool wide = sizeof(SIn) == 2;
        const auto decode = [&] {
            if constexpr (wide)
                return WordLab{chromaOffset};
            else
                return ByteLab{byteRange, chromaOffset};
        }();
        Select(wide && swap, [&](auto w) {
            Select(manager.TargetFlags.Contains(TConvertOption::coAlpha), [&](auto ta) {
                constexpr size_t step = ta ? 4 : 3;
                constexpr bool W = w && wide;
                if (planar)
                    ConvertPixels<SIn, SOut, RedLast, W, step>(MakePlanar<SIn, 3>(source), out, count, mask, decode);
                else
                    ConvertPixels<SIn, SOut, RedLast, W, step>(
                        InterleavedSource<SIn, 3>{static_cast<const uint8_t*>(source[0])}, out, count, mask, decode);
            });
        });
    };
    SelectSampleTypes(bs, bt, run);
}

} // namespace

void TColorManager::RowConvertCIELAB2RGB(TSourceRow source, void* target, uint32_t count, uint8_t mask) {
    ConvertLab<false>(*this, source, target, count, mask);
}

void TColorManager::RowConvertCIELAB2BGR(TSourceRow source, void* target, uint32_t count, uint8_t mask) {
    ConvertLab<true>(*this, source, target, count, mask);
}

} // namespace vermaline
