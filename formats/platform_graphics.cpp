/*
 * Fills the picture container with the platform's graphic classes. One bitmap factory lambda is
 * shared by bmp, dib and rle, and ico gets an icon factory. The JPEG, metafile and content-test
 * registrations follow through their own functions.
 */
#include "formats/platform_graphics.h"

#include "platform/image/bitmap.h"
#include "readers/content_tests.h"
#include "readers/icon.h"
#include "readers/jpeg/jpeg_image.h"
#include "readers/metafile/metafile.h"
#include "platform/image/picture.h"

namespace vermaline {

void RegisterPlatformGraphics() {
    const auto bitmap = [] { return std::unique_ptr<TGraphic>(std::make_unique<TBitmap>()); };
    TPicture::RegisterFileFormat("bmp", "Bitmaps", "TBitmap", bitmap);
    TPicture::RegisterFileFormat("dib", "Bitmaps", "TBitmap", bitmap);
    TPicture::RegisterFileFormat("rle", "Bitmaps", "TBitmap", bitmap);
    TPicture::RegisterFileFormat("ico", "Icônes", "TIcon", [] { return std::unique_ptr<TGraphic>(std::make_unique<TIcon>()); });

    RegisterJpegImage();
    RegisterMetafile();
    RegisterPlatformContentTests();
}

} // namespace vermaline
