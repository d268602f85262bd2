#include "codecs/tiff_jpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// libjpeg reports a fatal error through error_exit, which must not return: ours leaves by longjmp
// to the setjmp of the small function that called into the library. Those functions hold no
// object with a destructor; their C++ callers turn the message code into the exception.

namespace vermaline {

struct TTIFFJPEGDecoder::TState {
    jpeg_decompress_struct Info{};
    jpeg_error_mgr Errors{};
    std::jmp_buf Jump;
    jpeg_source_mgr Source{};
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    bool EndOfInput = false;  // the data ran out and an end-of-image marker stood in
    bool Created = false;
};

namespace {

using TState = TTIFFJPEGDecoder::TState;

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

TState& StateOf(j_decompress_ptr info) { return *reinterpret_cast<TState*>(info->client_data); }

[[noreturn]] void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<TState*>(info->client_data)->Jump, 1); }
void DropMessage(j_common_ptr, int) {}

void InitSource(j_decompress_ptr info) {
    TState& s = StateOf(info);
    info->src->next_input_byte = s.Data;
    info->src->bytes_in_buffer = s.Size;
}

boolean FillInputBuffer(j_decompress_ptr info) {
    StateOf(info).EndOfInput = true;
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    if (static_cast<size_t>(count) > info->src->bytes_in_buffer) {
        FillInputBuffer(info);
        return;
    }
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// The calls into libjpeg, each returning 0 or the library's message code.
int Create(TState& s) {
    s.Info.client_data = &s;
    s.Info.err = jpeg_std_error(&s.Errors);
    s.Errors.error_exit = ErrorExit;
    s.Errors.emit_message = DropMessage;
    if (setjmp(s.Jump)) return s.Errors.msg_code;
    jpeg_create_decompress(&s.Info);
    s.Info.client_data = &s;
    s.Created = true;
    s.Source.init_source = InitSource;
    s.Source.fill_input_buffer = FillInputBuffer;
    s.Source.skip_input_data = SkipInputData;
    s.Source.resync_to_restart = jpeg_resync_to_restart;
    s.Source.term_source = TermSource;
    s.Info.src = &s.Source;
    return 0;
}

int ReadHeader(TState& s, const uint8_t* data, size_t size, bool requireImage, int& result) {
    if (setjmp(s.Jump)) return s.Errors.msg_code;
    jpeg_abort_decompress(&s.Info);
    s.Data = data;
    s.Size = size;
    s.Source.bytes_in_buffer = 0;
    s.Source.next_input_byte = nullptr;
    result = jpeg_read_header(&s.Info, requireImage ? TRUE : FALSE);
    return 0;
}

int Start(TState& s, J_COLOR_SPACE in, J_COLOR_SPACE out) {
    if (setjmp(s.Jump)) return s.Errors.msg_code;
    s.Info.jpeg_color_space = in;
    s.Info.out_color_space = out;
    jpeg_start_decompress(&s.Info);
    return 0;
}

int ReadRows(TState& s, uint8_t* target, uint32_t stride, size_t rows) {
    if (setjmp(s.Jump)) return s.Errors.msg_code;
    for (size_t i = 0; i < rows && s.Info.output_scanline < s.Info.output_height; ++i) {
        JSAMPROW row = target + i * stride;
        if (jpeg_read_scanlines(&s.Info, &row, 1) != 1) break;
    }
    // Rows the strip is not asked for are not read: the decoding is abandoned, not finished.
    if (s.Info.output_scanline < s.Info.output_height)
        jpeg_abort_decompress(&s.Info);
    else
        jpeg_finish_decompress(&s.Info);
    return 0;
}

[[noreturn]] void LibraryError(int code) { throw EInvalidGraphic(Format(vsJPEGLibraryError, code)); }

} // namespace

TTIFFJPEGDecoder::TTIFFJPEGDecoder(const TImageProperties* properties) : SourceProperties(properties) {}

TTIFFJPEGDecoder::~TTIFFJPEGDecoder() { DecodeEnd(); }

void TTIFFJPEGDecoder::DecodeInit() {
    DecodeEnd();
    JPEGState = std::make_unique<TState>();
    TState& s = *JPEGState;
    if (const int code = Create(s)) LibraryError(code);
    const TImageProperties& p = *SourceProperties;
    HSubsampling = p.ChromaSubsampling.size() >= 2 ? p.ChromaSubsampling[0] : 1;
    VSubsampling = p.ChromaSubsampling.size() >= 2 ? p.ChromaSubsampling[1] : 1;
    if (!p.JPEGTableData.empty()) {
        int result = 0;
        if (const int code = ReadHeader(s, p.JPEGTableData.data(), p.JPEGTableData.size(), false, result)) LibraryError(code);
        if (result != JPEG_HEADER_TABLES_ONLY) CompressionError(vsJPEGBogusTableField);
    }
}

void TTIFFJPEGDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                              int64_t unpackedSize) {
    if (!JPEGState) DecodeInit();
    TState& s = *JPEGState;
    const TImageProperties& p = *SourceProperties;
    const size_t packed = static_cast<size_t>(std::clamp<int64_t>(packedSize, 0, int64_t(source.size())));
    s.EndOfInput = false;
    int result = 0;
    if (const int code = ReadHeader(s, source.data(), packed, true, result)) LibraryError(code);

    // A tile is TileSizeX × TileSizeY; a strip the image's width and the rows it holds.
    const bool tiled = p.Flags.Contains(TImageOption::ioTiled);
    uint64_t width = tiled ? p.TileSizeX : p.ImageWidth;
    uint64_t height = tiled ? p.TileSizeY
                            : std::min<uint64_t>(p.StripRowCounts.empty() ? p.ImageHeight : p.StripRowCounts[0],
                                                 p.ImageHeight - std::min(p.ImageHeight, p.RowCursor));
    RowStride = p.LineBytes;
    const bool planar = p.PlanarLayout == 2;
    // In separate planes the chroma planes are subsampled.
    if (planar && p.StripCursor >= p.StripTotal / std::max<uint32_t>(p.SampleCount, 1) && p.Scheme == TColorScheme::csYCbCr) {
        width = (width + HSubsampling - 1) / std::max<uint16_t>(HSubsampling, 1);
        height = (height + VSubsampling - 1) / std::max<uint16_t>(VSubsampling, 1);
    }
    const jpeg_decompress_struct& info = s.Info;
    if (info.image_width != width || info.image_height != height) CompressionError(vsJPEGStripSize);
    if (info.num_components != (planar ? 1 : int(p.SampleCount))) CompressionError(vsJPEGComponentCount);
    if (info.data_precision != p.SampleBits) CompressionError(vsJPEGDataPrecision);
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
    const bool cmyk = !grey && p.Scheme == TColorScheme::csCMYK && info.num_components == 4;
    const J_COLOR_SPACE in = grey                                ? JCS_GRAYSCALE
                           : cmyk                                ? (info.jpeg_color_space == JCS_YCCK ? JCS_YCCK : JCS_CMYK)
                           : p.Scheme == TColorScheme::csYCbCr ? JCS_YCbCr
                                                                 : JCS_RGB;
    if (const int code = Start(s, in, grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR)) LibraryError(code);
    const uint64_t room = static_cast<uint64_t>(std::clamp<int64_t>(unpackedSize, 0, int64_t(destination.size())));
    if (RowStride == 0 || room % RowStride != 0 || uint64_t(info.output_width) * info.output_components > RowStride) {
        jpeg_abort_decompress(&s.Info);
        CompressionError(vsJPEGFractionalLine);
    }
    if (const int code = ReadRows(s, destination.data(), RowStride, static_cast<size_t>(room / RowStride))) LibraryError(code);
    if (s.EndOfInput && OnWarning) OnWarning(vsJPEGEndOfInput);
}

void TTIFFJPEGDecoder::DecodeEnd() {
    if (JPEGState && JPEGState->Created) jpeg_destroy_decompress(&JPEGState->Info);
    JPEGState.reset();
}

} // namespace vermaline
