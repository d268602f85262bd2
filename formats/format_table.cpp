/*
 * Builds, on the first call, the table of every readable format and hands it out as a read-only
 * span, which the start-up registration reads line by line in order. Each line pairs a graphic
 * class with a description, its format types, its extensions (some carrying their own dialog text)
 * and a content test, and the GIF line also gives a clipboard text. The lines whose content tests
 * only check that a header is plausible pass false after their test, and the GIF line passes true.
 */
#include "formats/format_table.h"

#include <vector>

#include "platform/image/bitmap.h"
#include "readers/content_tests.h"
#include "readers/icon.h"
#include "readers/jpeg/jpeg_image.h"
#include "readers/metafile/metafile.h"
#include "readers/alias_wavefront.h"
#include "readers/autodesk.h"
#include "readers/dr_halo.h"
#include "readers/eps.h"
#include "readers/paint_shop_pro.h"
#include "readers/pcx.h"
#include "readers/photo_cd.h"
#include "readers/photoshop.h"
#include "readers/png/png.h"
#include "readers/portable_pixmap.h"
#include "readers/sgi.h"
#include "readers/targa.h"
#include "readers/tiff/tiff.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_module.h"

namespace vermaline {

namespace {

// Shared type sets for the many single-type lines; lines with two types, such as TIFF or GIF,
// build their own set inline.
const TFormatTypes kRaster{TFormatType::ftRaster};
const TFormatTypes kVector{TFormatType::ftVector};

// The bitmap class returns for rle and dib after the JPEG extensions, as file dialogs list them.
// Targa, PCX, Autodesk and Dr. Halo files carry no signature: their content tests check that a
// header is plausible, which other formats' files may be, so their extension decides.
std::vector<TFormatRegistration> Lines() {
    // Order matters. It is the order of content probing and of the dialogs' lists, and when two
    // lines name one extension the earlier keeps it, so moving a line can change which class reads
    // a file. The second TBitmap line gives no content test, so rle and dib files reach the bitmap
    // class through their extension alone.
    return {
        {GraphicClassOf<TBitmap>(), "Bitmaps Windows", kRaster, {{"bmp"}}, IsBmpStream},
        {GraphicClassOf<TIcon>(), "Icône Windows", kRaster, {{"ico"}}, IsIconStream},
        {GraphicClassOf<TMetafile>(), "Métafichiers Windows", kVector, {{"wmf"}, {"emf", "Métafichiers Windows améliorés"}},
         IsMetafileStream},
        {GraphicClassOf<TJPEGImage>(), "Images JPG", kRaster,
         {{"jfif", "Images JFIF"}, {"jpg", "Images JPG"}, {"jpe", "Images JPE"}, {"jpeg", "Images JPEG"}}, IsJpegStream},
        {GraphicClassOf<TBitmap>(), "Bitmaps Windows", kRaster,
         {{"rle", "Bitmaps Windows (compression RLE)"}, {"dib", "Bitmaps Windows (indépendants du périphérique)"}}},
        {GraphicClassOf<TTargaGraphic>(), "Images Truevision", kRaster, {{"win"}, {"vst"}, {"vda"}, {"tga"}, {"icb"}},
         TTargaGraphic::CanLoad, false},
        {GraphicClassOf<TTIFFGraphic>(), "Images Tagged image file format", TFormatTypes{TFormatType::ftMultiImage, TFormatType::ftRaster},
         {{"tiff", "Images TIFF Macintosh"}, {"tif", "Images PC TIF"}, {"fax", "Images GFI fax"}}, TTIFFGraphic::CanLoad},
        {GraphicClassOf<TEPSGraphic>(), "PostScript encapsulé", kRaster, {{"eps"}}, TEPSGraphic::CanLoad},
        {GraphicClassOf<TPCXGraphic>(), "Images ZSoft Paintbrush", kRaster, {{"pcx"}, {"pcc"}, {"scr", "Capture d'écran Word 5.x"}},
         TPCXGraphic::CanLoad, false},
        {GraphicClassOf<TRLAGraphic>(), "Images Alias/Wavefront", kRaster, {{"rpf"}, {"rla"}}, TRLAGraphic::CanLoad},
        {GraphicClassOf<TSGIGraphic>(), "Images SGI", kRaster,
         {{"sgi", "Images SGI vraies couleurs"}, {"rgba", "Images SGI vraies couleurs avec canal alpha"},
          {"rgb", "Images SGI vraies couleurs"}, {"bw", "Images SGI noir et blanc"}},
         TSGIGraphic::CanLoad},
        {GraphicClassOf<TPSDGraphic>(), "Images Photoshop", TFormatTypes{TFormatType::ftLayered, TFormatType::ftRaster},
         {{"psd"}, {"pdd"}}, TPSDGraphic::CanLoad},
        {GraphicClassOf<TPPMGraphic>(), "Images Portable map", kRaster,
         {{"ppm", "Images Portable pixel map"}, {"pgm", "Images Portable gray map"}, {"pbm", "Images Portable bitmap"}},
         TPPMGraphic::CanLoad},
        {GraphicClassOf<TAutodeskGraphic>(), "Images Autodesk", kRaster, {{"cel"}, {"pic"}}, TAutodeskGraphic::CanLoad, false},
        {GraphicClassOf<TPCDGraphic>(), "Images Kodak Photo-CD", kRaster, {{"pcd"}}, TPCDGraphic::CanLoad},
        {GraphicClassOf<TCUTGraphic>(), "Images Dr. Halo", kRaster, {{"cut"}}, TCUTGraphic::CanLoad, false},
        {GraphicClassOf<TPSPGraphic>(), "Images Paint Shop Pro", TFormatTypes{TFormatType::ftRaster, TFormatType::ftVector},
         {{"psp"}}, TPSPGraphic::CanLoad},
        {GraphicClassOf<TPNGGraphic>(), "Images Portable network graphic", kRaster, {{"png"}}, TPNGGraphic::CanLoad},
        {GraphicClassOf<TGIFImage>(), sGIFImageFile, TFormatTypes{TFormatType::ftAnimation, TFormatType::ftRaster}, {{"gif"}},
         IsGIFStream, true, sGIFImageFile},
    };
}

} // namespace

std::span<const TFormatRegistration> FormatTable() {
    // A function-local static is built once, on the first call, and the language makes that first
    // build safe if threads race. Later calls reuse it, so the returned span stays valid for the
    // rest of the program.
    static const std::vector<TFormatRegistration> lines = Lines();
    return lines;
}

} // namespace vermaline
