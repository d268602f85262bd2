/*
 * ReduceColors binds the source to a pf24bit reader, CreateTarget picks the target palette and the
 * lookup that maps colours to it, and CreateDitherer wraps that lookup in the engine for the
 * dither mode. Each source row is then dithered into the matching row of an 8-bit writer that
 * holds the target palette, and Commit ends the write. The ditherer holds a reference to the
 * lookup owned by the TTarget, so the target must outlive the ditherer.
 */
#include "reduce/reduce_colors.h"

#include "reduce/burkes_ditherer.h"
#include "reduce/color_quantizer.h"
#include "reduce/dib.h"
#include "reduce/dither_engine.h"
#include "reduce/exact_color_lookup.h"
#include "reduce/fast_color_lookup.h"
#include "reduce/five_by_three_ditherers.h"
#include "reduce/floyd_steinberg_ditherer.h"
#include "reduce/gray_scale_lookup.h"
#include "reduce/monochrome_lookup.h"
#include "reduce/netscape_color_lookup.h"
#include "reduce/palettes.h"
#include "reduce/refined_palette.h"
#include "reduce/steve_arche_ditherer.h"

namespace vermaline {

namespace {

// The depth argument given to both octree palette builders.
constexpr int32_t kDepthBits = 8;

// The owner of the lookup; ditherers only refer to it.
struct TTarget {
    HPALETTE palette;
    std::unique_ptr<TColorLookup> lookup;
};

// The palette and lookup of a reduction; no lookup for an invalid value.
TTarget CreateTarget(TColorReduction reduction, TBitmap& source, TDIBReader& reader, int32_t reductionBits,
                     const HPALETTE& customPalette) {
    TTarget t;
    switch (reduction) {
    case TColorReduction::rmWindows20: t.palette = GetStockDefaultPalette(); break;
    case TColorReduction::rmWindows256: t.palette = HalftoneScreenPalette(); break;
    case TColorReduction::rmWindowsGray: t.palette = FourGrayPalette(); break;
    case TColorReduction::rmMonochrome:
        t.palette = BlackWhitePalette();
        t.lookup = std::make_unique<TMonochromeLookup>();
        return t;
    case TColorReduction::rmGrayScale:
        t.palette = GrayRampPalette();
        t.lookup = std::make_unique<TGrayScaleLookup>();
        return t;
    case TColorReduction::rmNetscape:
        t.palette = WebPalette();
        t.lookup = std::make_unique<TNetscapeColorLookup>();
        return t;
    case TColorReduction::rmQuantize:
        // Beyond 8 bits the palette would not fit a 256-entry colour table.
        if (reductionBits < 0 || reductionBits > 8) return t;
        // With reductionBits 4 the octree is asked for 1 << 4 = 16 colours, taken from the pf24bit
        // reader rather than the bitmap.
        t.palette = BuildOctreePalette(reader, int32_t(1) << reductionBits, kDepthBits, false);
        break;
    case TColorReduction::rmQuantizeWindows:
        t.palette = BuildOctreePaletteForBitmap(source, 256, kDepthBits, true);
        break;
    case TColorReduction::rmPalette: t.palette = CopyPalette(customPalette); break;
    case TColorReduction::rmQuantizeBest:
        if (reductionBits < 0 || reductionBits > 8) return t;
        t.palette = BuildRefinedPalette(reader, int32_t(1) << reductionBits);
        // An exact lookup instead of the fast one, which lets the Floyd-Steinberg ditherer find it
        // by dynamic_cast and inline its search.
        t.lookup = std::make_unique<TExactColorLookup>(t.palette);
        return t;
    // Values outside the enumeration leave the lookup empty, and ReduceColors then returns the
    // empty bitmap.
    default: return t;
    }
    // Every case that breaks out of the switch shares the cached fast lookup, whose results depend
    // on the order colours are mapped in.
    t.lookup = std::make_unique<TFastColorLookup>(t.palette);
    return t;
}

std::unique_ptr<TDitherEngine> CreateDitherer(TDitherMode mode, int32_t width, TColorLookup& lookup) {
    switch (mode) {
    case TDitherMode::dmNearest: return std::make_unique<TDitherEngine>(width, lookup);
    case TDitherMode::dmFloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case TDitherMode::dmStucki: return std::make_unique<TStuckiDitherer>(width, lookup);
    case TDitherMode::dmSierra: return std::make_unique<TSierraDitherer>(width, lookup);
    case TDitherMode::dmJaJuNI: return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case TDitherMode::dmSteveArche: return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case TDitherMode::dmBurkes: return std::make_unique<TBurkesDitherer>(width, lookup);
    }
    // Reached only for modes outside the enumeration.
    return nullptr;
}

} // namespace

std::unique_ptr<TBitmap> ReduceColors(TBitmap& source, TColorReduction reduction, TDitherMode ditherMode,
                                      int32_t reductionBits, const HPALETTE& customPalette) {
    auto result = std::make_unique<TBitmap>();
    if (reduction == TColorReduction::rmNone) {
        result->Assign(source);
        result->SetPixelFormat(TPixelFormat::pf24bit);
        return result;
    }
    // Every later step reads the source through this reader, including the octree and refined
    // palette builders.
    TDIBReader reader(source, TPixelFormat::pf24bit);
    const TTarget target = CreateTarget(reduction, source, reader, reductionBits, customPalette);
    // A null palette gives a fast lookup with PaletteSize 0, so rmPalette without a palette also
    // ends here.
    if (!target.lookup || target.lookup->PaletteSize() == 0) return result;
    // Declared after target, so it is destroyed first and never outlives the lookup it refers to.
    const auto ditherer = CreateDitherer(ditherMode, source.Width(), *target.lookup);
    if (!ditherer) return result;

    TDIBWriter writer(*result, TPixelFormat::pf8bit, source.Width(), source.Height(), target.palette);
    // Rows go top to bottom, one call each: the ditherers carry error from one row into the next.
    for (int y = 0; y < source.Height(); ++y) ditherer->DitherRow(reader.RowAddress(y), writer.RowAddress(y));
    writer.Commit();
    return result;
}

} // namespace vermaline
