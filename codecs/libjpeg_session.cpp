/*
 * Wraps libjpeg to decompress from a memory span and to compress into a byte vector that grows as
 * needed. TJpegErrorGuard replaces libjpeg's fatal-error exit with a longjmp back into Guarded,
 * which returns the library's message code, and every library call here goes through Run. A
 * decompressor is driven as ReadHeader, Start, ReadRows, End, and a compressor's rows go through
 * Start, WriteRows, Finish. The source and destination callbacks find their state by casting
 * libjpeg's src or dest pointer back to TSource or TDestination.
 */
#include "codecs/libjpeg_session.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

#include <jerror.h>

namespace vermaline {
namespace {

// Rows handed to libjpeg per call: enough for any row group it works in.
constexpr size_t kRowBlock = 16;

// When the data runs out and running out is allowed, these two bytes are fed in, so the decoder
// sees an end-of-image marker instead of reading past the span.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// Resizes the output; false when memory runs out (libjpeg then stops with its own error).
bool ResizeOutput(std::vector<uint8_t>& out, size_t size) {
    // Both allocation failure and a size beyond the vector's limit come back as false, so the
    // callbacks can report them through ERREXIT instead of an exception leaving the callback.
    try {
        out.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

} // namespace

// ---- Errors ----

void TJpegErrorGuard::Install(jpeg_common_struct& info) {
    // jpeg_std_error fills errors_ with the default handlers, and two of them are then replaced;
    // client_data lets the static ErrorExit find this guard.
    info.err = jpeg_std_error(&errors_);
    errors_.error_exit = ErrorExit;
    // Warnings (corrupt but decodable data) and trace messages are not shown.
    errors_.emit_message = [](j_common_ptr, int) {};
    info.client_data = this;
}

// The enclosing jump target is saved so guarded calls can nest, and it is put back however the
// call leaves: a normal return, a longjmp from ErrorExit, or a rethrown C++ exception.
int TJpegErrorGuard::Guarded(void (*call)(void*), void* argument) {
    std::jmp_buf jump;
    std::jmp_buf* const outer = jump_;
    jump_ = &jump;
    // setjmp gives nonzero only when ErrorExit jumps back; msg_code then holds libjpeg's error
    // code, while success returns 0.
    if (setjmp(jump)) {
        jump_ = outer;
        return errors_.msg_code;
    }
    try {
        call(argument);
    } catch (...) {
        jump_ = outer;
        throw;
    }
    jump_ = outer;
    return 0;
}

void TJpegErrorGuard::Raise(int code) const {
    raise_(code);
    // Reached only if raise_, the callback given at construction, returns.
    std::terminate();  // raise_ always throws
}

void TJpegErrorGuard::ErrorExit(j_common_ptr info) {
    TJpegErrorGuard& guard = *static_cast<TJpegErrorGuard*>(info->client_data);
    // Outside a guarded call there is nowhere to go back to.
    if (guard.jump_ == nullptr) std::terminate();
    std::longjmp(*guard.jump_, 1);
}

// ---- Decompression from memory ----

TJpegDecompressor::TJpegDecompressor(TJpegRaise raise, TJpegDataEnd end) : TJpegErrorGuard(raise) {
    // The error manager is in place before jpeg_create_decompress, which can itself fail through
    // it.
    Install(*reinterpret_cast<jpeg_common_struct*>(&info_));
    Run([&] { jpeg_create_decompress(&info_); });
    source_.end = end;
    source_.pub.init_source = InitSource;
    source_.pub.fill_input_buffer = FillInputBuffer;
    source_.pub.skip_input_data = SkipInputData;
    source_.pub.resync_to_restart = jpeg_resync_to_restart;
    source_.pub.term_source = TermSource;
    info_.src = &source_.pub;
}

TJpegDecompressor::~TJpegDecompressor() { jpeg_destroy_decompress(&info_); }

// The whole span is handed over at once, so FillInputBuffer is reached only after every byte is
// consumed.
void TJpegDecompressor::InitSource(j_decompress_ptr info) {
    TSource& s = *reinterpret_cast<TSource*>(info->src);
    s.pub.next_input_byte = s.data.data();
    s.pub.bytes_in_buffer = s.data.size();
}

// Called when the data is exhausted.
boolean TJpegDecompressor::FillInputBuffer(j_decompress_ptr info) {
    TSource& s = *reinterpret_cast<TSource*>(info->src);
    // With jdError, running out is a libjpeg error; otherwise ended is set and the end marker is
    // supplied.
    if (s.end == TJpegDataEnd::jdError) ERREXIT(info, JERR_INPUT_EOF);
    s.ended = true;
    s.pub.next_input_byte = kEndOfImage;
    s.pub.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

// A skip past the bytes left counts as running out: with 10 bytes left, a skip of 12 goes through
// FillInputBuffer instead of moving past the buffer.
void TJpegDecompressor::SkipInputData(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr& src = *info->src;
    if (static_cast<unsigned long>(count) > src.bytes_in_buffer) {
        FillInputBuffer(info);
        return;
    }
    src.next_input_byte += count;
    src.bytes_in_buffer -= static_cast<size_t>(count);
}

int TJpegDecompressor::ReadHeader(std::span<const uint8_t> data, bool requireImage) {
    int result = 0;
    Run([&] {
        // Any decompression in progress is aborted first, so one object can read several images in
        // turn.
        jpeg_abort_decompress(&info_);
        source_.data = data;
        source_.ended = false;
        source_.pub.next_input_byte = nullptr;
        source_.pub.bytes_in_buffer = 0;
        // An empty span under jdError fails at once with libjpeg's empty-input error.
        if (data.empty() && source_.end == TJpegDataEnd::jdError) ERREXIT(&info_, JERR_INPUT_EMPTY);
        result = jpeg_read_header(&info_, requireImage ? TRUE : FALSE);
    });
    return result;
}

void TJpegDecompressor::Start() {
    Run([&] { jpeg_start_decompress(&info_); });
}

// Reads at most count rows, stride bytes apart from first, up to kRowBlock per call, and returns
// how many arrived. With count 40, output_height 50 and scanline 30, n is 16 and then 4, so 20
// rows come back.
size_t TJpegDecompressor::ReadRows(uint8_t* first, std::ptrdiff_t stride, size_t count) {
    size_t done = 0;
    Run([&] {
        while (done < count && info_.output_scanline < info_.output_height) {
            JSAMPROW rows[kRowBlock];
            const size_t n = std::min({count - done, kRowBlock, size_t(info_.output_height - info_.output_scanline)});
            for (size_t i = 0; i < n; ++i) rows[i] = first + static_cast<std::ptrdiff_t>(done + i) * stride;
            const JDIMENSION got = jpeg_read_scanlines(&info_, rows, static_cast<JDIMENSION>(n));
            // A call that yields no row would repeat forever, so the loop stops there.
            if (got == 0) break;
            done += got;
        }
    });
    return done;
}

void TJpegDecompressor::End() {
    Run([&] {
        // A partly read image is aborted, since jpeg_finish_decompress raises an error while
        // scanlines remain unread.
        if (info_.output_scanline < info_.output_height)
            jpeg_abort_decompress(&info_);
        else
            jpeg_finish_decompress(&info_);
    });
}

// ---- Compression into a growing byte vector ----

TJpegCompressor::TJpegCompressor(TJpegRaise raise) : TJpegErrorGuard(raise) {
    // As in the decompressor, errors are routed before creation can fail.
    Install(*reinterpret_cast<jpeg_common_struct*>(&info_));
    Run([&] { jpeg_create_compress(&info_); });
    destination_.out = &output_;
    destination_.pub.init_destination = InitDestination;
    destination_.pub.empty_output_buffer = EmptyOutputBuffer;
    destination_.pub.term_destination = TermDestination;
    info_.dest = &destination_.pub;
}

TJpegCompressor::~TJpegCompressor() { jpeg_destroy_compress(&info_); }

void TJpegCompressor::InitDestination(j_compress_ptr info) {
    TDestination& dest = *reinterpret_cast<TDestination*>(info->dest);
    // About a tenth of the raw size fits most photos at common qualities; it doubles as needed.
    const size_t size = std::max<size_t>(size_t(1) << 16, size_t(info->image_width) * info->image_height * 3 / 10);
    if (!ResizeOutput(*dest.out, size)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    dest.pub.next_output_byte = dest.out->data();
    dest.pub.free_in_buffer = dest.out->size();
}

// Called when the whole buffer is full: double it.
boolean TJpegCompressor::EmptyOutputBuffer(j_compress_ptr info) {
    TDestination& dest = *reinterpret_cast<TDestination*>(info->dest);
    const size_t used = dest.out->size();
    if (!ResizeOutput(*dest.out, used * 2)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    // Resizing can move the data, so the write pointer is rebuilt from data() at the old end.
    dest.pub.next_output_byte = dest.out->data() + used;
    dest.pub.free_in_buffer = dest.out->size() - used;
    return TRUE;
}

void TJpegCompressor::TermDestination(j_compress_ptr info) {
    TDestination& dest = *reinterpret_cast<TDestination*>(info->dest);
    // Trims the vector to the bytes actually written.
    dest.out->resize(dest.out->size() - dest.pub.free_in_buffer);
}

void TJpegCompressor::Start() {
    Run([&] { jpeg_start_compress(&info_, TRUE); });
}

void TJpegCompressor::WriteRows(const uint8_t* first, std::ptrdiff_t stride, size_t count) {
    Run([&] {
        size_t done = 0;
        while (done < count) {
            JSAMPROW rows[kRowBlock];
            const size_t n = std::min(count - done, kRowBlock);
            for (size_t i = 0; i < n; ++i)
                rows[i] = const_cast<JSAMPROW>(first + static_cast<std::ptrdiff_t>(done + i) * stride);
            const JDIMENSION got = jpeg_write_scanlines(&info_, rows, static_cast<JDIMENSION>(n));
            // libjpeg takes no rows once image_height rows are written, which ends the loop.
            if (got == 0) break;
            done += got;
        }
    });
}

void TJpegCompressor::Finish() {
    // jpeg_finish_compress flushes the rest, and TermDestination then trims output_.
    Run([&] { jpeg_finish_compress(&info_); });
}

} // namespace vermaline
