// The JPEG image over arbitrary bytes (see reader_fuzz.h): loading reads the header, drawing
// decodes the image; the fast grey decoding path is run as well.
#include "readers/jpeg/jpeg_image.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TJPEGImage, .Exercise = [](vermaline::TJPEGImage& image) {
    image.SetPerformance(vermaline::TJPEGPerformance::jpBestSpeed);
    image.SetGrayscale(true);
    image.Bitmap();
})
