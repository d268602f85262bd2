/*
 * Builds the one-line description printed by --info. DescribeImage names the format from the
 * file's extension, or falls back to the graphic's class name, and adds the size. It then takes
 * header details from the reader's recorded properties when they hold a pixel depth, and otherwise
 * from the bitmap's pixel format. A GIF frame count and a bitmap alpha channel are appended last.
 */
#include "app/cli/image_info.h"

#include "platform/image/bitmap.h"
#include "platform/system/file_names.h"
#include "platform/image/picture.h"
#include "readers/vantor_graphic.h"
#include "gif/gif_image.h"

namespace vermaline::cli {

namespace {

// RGB and BGR share a label, as do RGBA and BGRA. Any unlisted scheme gives nullptr, so no colour
// part is printed.
const char* ColourType(TColorScheme scheme) {
    switch (scheme) {
    case TColorScheme::csIndexed: return "couleurs indexées";
    case TColorScheme::csG: return "niveaux de gris";
    case TColorScheme::csGA: return "niveaux de gris avec transparence";
    case TColorScheme::csRGB:
    case TColorScheme::csBGR: return "RVB";
    case TColorScheme::csRGBA:
    case TColorScheme::csBGRA: return "RVB avec transparence";
    case TColorScheme::csCMY: return "CMJ";
    case TColorScheme::csCMYK: return "CMJN";
    case TColorScheme::csCIELab: return "CIE L*a*b*";
    case TColorScheme::csYCbCr: return "YCbCr";
    case TColorScheme::csPhotoYCC: return "Photo YCC";
    default: return nullptr;
    }
}

// An unlisted kind gives nullptr, and the compression part is then left out.
const char* CompressionName(TCompressionType kind) {
    switch (kind) {
    case TCompressionType::ctNone: return "aucune";
    case TCompressionType::ctRLE: return "RLE";
    case TCompressionType::ctPackedBits: return "PackBits";
    case TCompressionType::ctLZW: return "LZW";
    case TCompressionType::ctFax3: return "fax groupe 3";
    case TCompressionType::ctFaxRLE:
    case TCompressionType::ctFaxRLEW: return "fax RLE";
    case TCompressionType::ctFax4: return "fax groupe 4";
    case TCompressionType::ctLZ77: return "Deflate";
    case TCompressionType::ctJPEG:
    case TCompressionType::ctOJPEG: return "JPEG";
    case TCompressionType::ctThunderscan: return "ThunderScan";
    case TCompressionType::ctPCDHuffmann: return "Huffman (Photo-CD)";
    case TCompressionType::ctLZMA: return "LZMA";
    case TCompressionType::ctZstd: return "Zstandard";
    case TCompressionType::ctWebP: return "WebP";
    default: return nullptr;
    }
}

// Only the 1, 4 and 8 bit formats count as indexed. Every other format is labelled RVB, whatever
// its depth.
const char* PaletteColours(TPixelFormat format) {
    switch (format) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit: return "couleurs indexées";
    default: return "RVB";
    }
}

// Plural only above 1: 24 gives ", 24 bits par pixel", while 1 and 0 take "bit".
std::string BitsPerPixel(int bits) { return ", " + std::to_string(bits) + (bits > 1 ? " bits par pixel" : " bit par pixel"); }

} // namespace

std::string DescribeImage(TGraphic& graphic, const std::string& fileName) {
    const TFileFormat* format = TPicture::FindFileFormat(ExtractFileExt(fileName));
    std::string text = format ? format->Description : graphic.ClassName();
    text += ", " + std::to_string(graphic.Width()) + " x " + std::to_string(graphic.Height());
    const auto* bitmap = dynamic_cast<const TBitmap*>(&graphic);
    const auto* vantor = dynamic_cast<const TVantorGraphic*>(&graphic);
    // With PixelBits 0 the recorded properties are ignored, and the bitmap branch is tried
    // instead.
    if (vantor && vantor->ImageProperties.PixelBits) {
        const TImageProperties& p = vantor->ImageProperties;
        text += BitsPerPixel(p.PixelBits);
        if (const char* colours = ColourType(p.Scheme)) text += std::string(", ") + colours;
        if (const char* compression = CompressionName(p.CompressionKind)) text += std::string(", compression ") + compression;
        if (p.ImageTotal > 1) text += ", " + std::to_string(p.ImageTotal) + " images";
    } else if (bitmap) {
        text += BitsPerPixel(bitmap->BitsPerPixel()) + ", " + PaletteColours(bitmap->PixelFormat());
    }
    // This check runs whichever branch ran above, so a GIF gets its frame count either way.
    if (const auto* gif = dynamic_cast<const TGIFImage*>(&graphic); gif && gif->Images().Count() > 1)
        text += ", " + std::to_string(gif->Images().Count()) + " images";
    if (bitmap && bitmap->AlphaChannel()) text += ", transparence";
    return text;
}

} // namespace vermaline::cli
