#include "codecs/old_jpeg_decoder.h"

#include <algorithm>

#include "codecs/libjpeg_session.h"
#include "codecs/tiff_jpeg_decoder.h"

namespace vermaline {
namespace {

[[noreturn]] void LibraryError(int code) { throw EInvalidGraphic(Format(vsJPEGLibraryError, code)); }

} // namespace

void TOldJPEGDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                             int64_t unpackedSize) {
    const size_t in = static_cast<size_t>(std::clamp<int64_t>(packedSize, 0, int64_t(source.size())));
    const size_t out = static_cast<size_t>(std::clamp<int64_t>(unpackedSize, 0, int64_t(destination.size())));
    if (components_ != 1 && components_ != 3) CompressionError(vsJPEGComponentCount);
    // A stream that ends early is completed with an end-of-image marker, as libtiff does.
    TJpegDecompressor decoder(LibraryError, TJpegDataEnd::jdEndOfImage);
    jpeg_decompress_struct& info = decoder.Info();
    decoder.ReadHeader(source.first(in), true);
    if (info.image_width != width_ || info.image_height != height_ || uint32_t(info.num_components) != components_)
        CompressionError(vsOldJPEGSize);
    // Y, Cb and Cr as stored: the TIFF reader converts them with the file's coefficients and
    // reference codes; or red, green and blue when the file says its pixels are RGB.
    info.out_color_space = components_ == 1 ? JCS_GRAYSCALE : rgb_ ? JCS_EXT_BGR : info.jpeg_color_space;
    // Chroma repeated over the pixels it covers, as libtiff enlarges it, not interpolated.
    info.do_fancy_upsampling = FALSE;
    decoder.Start();
    const size_t stride = size_t(width_) * components_;
    decoder.ReadRows(destination.data(), static_cast<std::ptrdiff_t>(stride), out / stride);
    if (decoder.InputEnded() && OnWarning) OnWarning(vsJPEGEndOfInput);
}

} // namespace vermaline
