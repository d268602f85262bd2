#pragma once
// The settings one conversion reads from the window and its option dialogs (or from the
// command line). Numbers stay texts, as the fields hold them: each is converted when the batch
// uses it, so a field that is not a number fails at the step that needs it.
#include <cstdint>
#include <string>

#include "writers/output_options.h"

namespace vermaline {

// Entries of the output format list, by index; the extension written is fixed per entry.
enum class TOutputFormat : int { ofBitmap, ofJpeg, ofWindowsMetafile, ofEnhancedMetafile, ofGif, ofTiff, ofTarga, ofPng };
inline constexpr int kOutputFormatCount = 8;
// ".bmp" for 0 … ".tga" for 6, ".png" for 7; empty for any other index.
const char* OutputExtension(int formatIndex);

// What becomes of a source once its output is complete: kept, deleted ("--delete-source"), or
// moved to the desktop trash ("Effacer" in the window, "--trash-source").
enum class TSourceDisposal : int { sdKeep, sdDelete, sdTrash };

// "Identique", "Proportionnelle", "Fixe".
enum class TSizeMode : int { smSame, smProportional, smFixed };

struct TSizeOptions {
    TSizeMode Mode = TSizeMode::smSame;
    std::string Percent = "100";   // "Proportionnelle"
    std::string Width;             // "Fixe", "Largeur"
    std::string Height;            // "Fixe", "Hauteur"
    bool Fit = false;              // "Conserver les proportions": "Fixe" is a box to fit in
    bool NoEnlarge = false;        // "Ne pas agrandir"
};

// An output file that exists already: replaced (the window's way), left alone (the source is
// skipped), or kept with the new output under the first free name "name-1.ext", "name-2.ext"…
enum class TIfExists : int { ieOverwrite, ieSkip, ieRename };

// Entries of "Couleurs": "Identiques", "Monochrome", "16 couleurs", "256 couleurs",
// "Vraies couleurs".
enum class TColorDepth : int { cdSame, cdMonochrome, cd16, cd256, cdTrueColor };
// Whether the entry asks for a palette image: monochrome, 16 or 256 colours.
inline bool IsIndexedDepth(int colorIndex) {
    const auto depth = static_cast<TColorDepth>(colorIndex);
    return depth == TColorDepth::cdMonochrome || depth == TColorDepth::cd16 || depth == TColorDepth::cd256;
}

// "Palette" of the indexed depths of the bitmap, TIFF, Targa and PNG outputs: "optimisée", a
// palette made for each picture with Floyd-Steinberg error diffusion (black and white diffused
// on luminance for "Monochrome"), or "fixe", the platform's fixed palettes (black and white by
// luminance, the VGA 16 colours, the 6x6x6 cube and a grey ramp) by nearest colour.
enum class TPaletteChoice : int { pcOptimized, pcFixed };

// How an optimised palette is made, for every output: "octree", the octree quantizer as it is,
// or "best", its palette refined by k-means and mapped by exact nearest colour.
enum class TQuantizer : int { qtOctree, qtBest };

struct TConversionOptions {
    int FormatIndex = 0;
    TSizeOptions Size;
    int ColorIndex = 0;
    TPaletteChoice Palette = TPaletteChoice::pcOptimized;
    TQuantizer Quantizer = TQuantizer::qtOctree;
    TJpegOptions Jpeg;
    bool JpegAccepted = false;       // the dialog's options are used only when it was accepted
    TMetafileOptions Metafile;
    bool MetafileAccepted = false;   // creator and description only when accepted
    TGifOptions Gif;
    bool GifAccepted = false;
    TPngOptions Png;
    bool PngAccepted = false;        // the level is used only when the dialog was accepted
    TSourceDisposal Disposal = TSourceDisposal::sdKeep;
    TIfExists IfExists = TIfExists::ieOverwrite;
    bool KeepDates = false;
    bool AutoOrient = true;            // photos upright as their EXIF orientation says
    bool KeepMetadata = false;         // the source's EXIF block into JPEG outputs            // each output takes its source's modification time
    uint32_t Background = 0xFFFFFF;    // 0xRRGGBB under transparent sources
    // Every page of a TIFF, frame of a GIF and image of an icon to an output of its own.
    bool AllFrames = false;
};

// Whether an output may replace a file of its name (with ieSkip and ieRename it never does).
inline bool ReplacesExisting(const TConversionOptions& options) { return options.IfExists == TIfExists::ieOverwrite; }

} // namespace vermaline
