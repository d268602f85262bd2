#include "codecs/old_jpeg_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "codecs/tiff_jpeg_decoder.h"

// libjpeg reports a fatal error through error_exit, which must not return: ours leaves by longjmp
// to the setjmp of the function that called into the library, which holds no object with a
// destructor; its caller turns the message code into the exception.

namespace vermaline {
namespace {

struct TState {
    jpeg_decompress_struct Info{};
    jpeg_error_mgr Errors{};
    std::jmp_buf Jump;
    jpeg_source_mgr Source{};
    bool EndOfInput = false;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

TState& StateOf(j_decompress_ptr info) { return *static_cast<TState*>(info->client_data); }
[[noreturn]] void ErrorExit(j_common_ptr info) { std::longjmp(static_cast<TState*>(info->client_data)->Jump, 1); }
void DropMessage(j_common_ptr, int) {}
void InitSource(j_decompress_ptr) {}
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

// 0, or -1 when the stream is not of the expected size and layout, or libjpeg's message code.
int DecodeStream(TState& s, const uint8_t* data, size_t size, uint8_t* out, size_t room, uint32_t width, uint32_t height,
                 uint32_t components, bool rgb) {
    jpeg_decompress_struct& info = s.Info;
    info.client_data = &s;
    if (setjmp(s.Jump)) {
        jpeg_destroy_decompress(&info);
        return s.Errors.msg_code;
    }
    jpeg_create_decompress(&info);
    s.Source.init_source = InitSource;
    s.Source.fill_input_buffer = FillInputBuffer;
    s.Source.skip_input_data = SkipInputData;
    s.Source.resync_to_restart = jpeg_resync_to_restart;
    s.Source.term_source = TermSource;
    s.Source.next_input_byte = data;
    s.Source.bytes_in_buffer = size;
    info.src = &s.Source;
    jpeg_read_header(&info, TRUE);
    if (info.image_width != width || info.image_height != height || uint32_t(info.num_components) != components) {
        jpeg_destroy_decompress(&info);
        return -1;
    }
    // Y, Cb and Cr as stored: the TIFF reader converts them with the file's coefficients and
    // reference codes; or red, green and blue when the file says its pixels are RGB.
    info.out_color_space = components == 1 ? JCS_GRAYSCALE : rgb ? JCS_EXT_BGR : info.jpeg_color_space;
    // Chroma repeated over the pixels it covers, as libtiff enlarges it, not interpolated.
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(width) * components;
    while (info.output_scanline < info.output_height && (size_t(info.output_scanline) + 1) * stride <= room) {
        JSAMPROW row = out + size_t(info.output_scanline) * stride;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
    }
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

} // namespace

void TOldJPEGDecoder::Decode(std::span<const uint8_t>& source, std::span<uint8_t>& destination, int64_t packedSize,
                             int64_t unpackedSize) {
    const size_t in = static_cast<size_t>(std::clamp<int64_t>(packedSize, 0, int64_t(source.size())));
    const size_t out = static_cast<size_t>(std::clamp<int64_t>(unpackedSize, 0, int64_t(destination.size())));
    if (components_ != 1 && components_ != 3) CompressionError(vsJPEGComponentCount);
    TState state;
    state.Info.err = jpeg_std_error(&state.Errors);
    state.Errors.error_exit = ErrorExit;
    state.Errors.emit_message = DropMessage;
    const int code = DecodeStream(state, source.data(), in, destination.data(), out, width_, height_, components_, rgb_);
    if (code == -1) CompressionError(vsOldJPEGSize);
    if (code != 0) throw EInvalidGraphic(Format(vsJPEGLibraryError, code));
    if (state.EndOfInput && OnWarning) OnWarning(vsJPEGEndOfInput);
}

} // namespace vermaline
