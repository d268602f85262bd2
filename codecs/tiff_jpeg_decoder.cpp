#include "codecs/tiff_jpeg_decoder.h"

#include <algorithm>

#include "codecs/libjpeg_session.h"

namespace vermaline {
namespace {

[[noreturn]] void LibraryError(int code) { throw EInvalidGraphic(Format(vsJPEGLibraryError, code)); }

} // namespace

TTIFFJPEGDecoder::TTIFFJPEGDecoder(const TTIFFJPEGImage& image) : Image(image) {}

TTIFFJPEGDecoder::~TTIFFJPEGDecoder() = default;

void TTIFFJPEGDecoder::DecodeInit() {
    DecodeEnd();
    // A strip that ends early is completed with an end-of-image marker, as libtiff does.
    JPEGState = std::make_unique<TJpegDecompressor>(LibraryError, TJpegDataEnd::jdEndOfImage);
    HSubsampling = Image.ChromaSubsampling.size() >= 2 ? Image.ChromaSubsampling[0] : 1;
    VSubsampling = Image.ChromaSubsampling.size() >= 2 ? Image.ChromaSubsampling[1] : 1;
    if (!Image.Tables.empty() && JPEGState->ReadHeader(Image.Tables, false) != JPEG_HEADER_TABLES_ONLY)
        CompressionError(vsJPEGBogusTableField);
}

void TTIFFJPEGDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                              int64_t unpackedSize) {
    if (!JPEGState) DecodeInit();
    TJpegDecompressor& s = *JPEGState;
    const size_t packed = static_cast<size_t>(std::clamp<int64_t>(packedSize, 0, int64_t(source.size())));
    s.ReadHeader(source.first(packed), true);

    // A tile is TileSizeX × TileSizeY; a strip the image's width and the rows it holds.
    const uint32_t rowCursor = *Image.RowCursor;
    uint64_t width = Image.Tiled ? Image.TileSizeX : Image.ImageWidth;
    uint64_t height = Image.Tiled ? Image.TileSizeY
                                  : std::min<uint64_t>(Image.RowsPerStrip, Image.ImageHeight - std::min(Image.ImageHeight, rowCursor));
    RowStride = *Image.LineBytes;
    const bool planar = Image.Planar;
    // In separate planes the chroma planes are subsampled.
    if (planar && *Image.StripCursor >= *Image.StripTotal / std::max<uint32_t>(Image.SampleCount, 1) && Image.YCbCr) {
        width = (width + HSubsampling - 1) / std::max<uint16_t>(HSubsampling, 1);
        height = (height + VSubsampling - 1) / std::max<uint16_t>(VSubsampling, 1);
    }
    jpeg_decompress_struct& info = s.Info();
    if (info.image_width != width || info.image_height != height) CompressionError(vsJPEGStripSize);
    if (info.num_components != (planar ? 1 : int(Image.SampleCount))) CompressionError(vsJPEGComponentCount);
    if (info.data_precision != Image.SampleBits) CompressionError(vsJPEGDataPrecision);
    if (!planar) {
        bool factors = info.comp_info[0].h_samp_factor == HSubsampling && info.comp_info[0].v_samp_factor == VSubsampling;
        for (int c = 1; c < info.num_components; ++c)
            factors = factors && info.comp_info[c].h_samp_factor == 1 && info.comp_info[c].v_samp_factor == 1;
        if (!factors) CompressionError(vsJPEGSamplingFactors);
    } else if (info.comp_info[0].h_samp_factor != 1 || info.comp_info[0].v_samp_factor != 1) {
        CompressionError(vsJPEGSamplingFactors);
    }

    const bool grey = info.num_components == 1;
    // CMYK comes out as stored, four samples a pixel (from YCCK when an Adobe marker says so),
    // for the reader's CMYK conversion, as libtiff hands it over.
    const bool cmyk = !grey && Image.CMYK && info.num_components == 4;
    info.jpeg_color_space = grey          ? JCS_GRAYSCALE
                          : cmyk          ? (info.jpeg_color_space == JCS_YCCK ? JCS_YCCK : JCS_CMYK)
                          : Image.YCbCr ? JCS_YCbCr
                                          : JCS_RGB;
    info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    s.Start();
    const uint64_t room = static_cast<uint64_t>(std::clamp<int64_t>(unpackedSize, 0, int64_t(destination.size())));
    if (RowStride == 0 || room % RowStride != 0 || uint64_t(info.output_width) * info.output_components > RowStride) {
        jpeg_abort_decompress(&info);
        CompressionError(vsJPEGFractionalLine);
    }
    s.ReadRows(destination.data(), RowStride, static_cast<size_t>(room / RowStride));
    // Rows the strip is not asked for are not read: the decoding is abandoned, not finished.
    s.End();
    if (s.InputEnded() && OnWarning) OnWarning(vsJPEGEndOfInput);
}

void TTIFFJPEGDecoder::DecodeEnd() { JPEGState.reset(); }

} // namespace vermaline
