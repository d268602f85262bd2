/*
 * Maps the conversion options onto a GIF image's colour-reduction settings. ReduceToGifColors
 * builds a throwaway TGIFImage only to carry those settings into ReduceColors over the drawn
 * bitmap.
 */
#include "app/gif_colors.h"

#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "platform/image/bitmap.h"
#include "reduce/gif_error.h"
#include "reduce/reduce_colors.h"
#include "writers/gif_output.h"

namespace vermaline {

void ApplyGifOptions(TGIFImage& image, const TConversionOptions& options) {
    // The best quantizer selects rmQuantizeBest; any other selects rmQuantize.
    const bool best = options.Quantizer == TQuantizer::qtBest;
    const TColorReduction optimized = best ? TColorReduction::rmQuantizeBest : TColorReduction::rmQuantize;
    switch (static_cast<TColorDepth>(options.ColorIndex)) {
    case TColorDepth::cdMonochrome: image.ColorReduction = TColorReduction::rmMonochrome; break;
    case TColorDepth::cd16:
        image.ColorReduction = optimized;
        // Four reduction bits give 16 colours; eight give 256.
        image.SetReductionBits(4);
        break;
    case TColorDepth::cd256:
        image.ColorReduction = optimized;
        image.SetReductionBits(8);
        break;
    default:
        // "Identiques", "Vraies couleurs": the image's default reduction, or with the best
        // quantizer the most colours a GIF holds.
        if (best) {
            image.ColorReduction = optimized;
            image.SetReductionBits(8);
        }
        break;
    }
    if (options.GifAccepted) ApplyGifDialog(image, options.Gif);
}

std::unique_ptr<TBitmap> ReduceToGifColors(TBitmap& drawn, const TConversionOptions& options) {
    TGIFImage settings;
    ApplyGifOptions(settings, options);
    std::unique_ptr<TBitmap> reduced =
        ReduceColors(drawn, settings.ColorReduction, settings.DitherMode, settings.ReductionBits(), nullptr);
    // A null or empty result is raised as the GIF error sInvalidReduction rather than passed on to
    // the writer.
    if (!reduced || reduced->Empty()) RaiseGifError(sInvalidReduction);
    return reduced;
}

} // namespace vermaline
