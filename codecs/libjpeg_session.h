#pragma once
// libjpeg driven from C++, for every JPEG the library reads or writes (JPEG files, JPEG-in-TIFF
// strips and tiles, old-style JPEG in TIFF): libjpeg's fatal errors become the caller's
// exception with libjpeg's message code, its warnings and trace messages are dropped, compressed
// data is read from memory and written to a growing byte vector, rows go in and out in blocks.
//
// libjpeg reports a fatal error by calling error_exit, which must not return. Ours leaves by
// longjmp back to the setjmp of the guarded call in progress, which then raises the caller's
// exception from its own frame. The jump crosses libjpeg's frames and those of the function
// given to Run, so that function holds no object with a destructor while it calls libjpeg.
// Every member below that calls libjpeg runs guarded; guarded calls may nest.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace vermaline {

// Raises the caller's exception for libjpeg's message code; never returns.
using TJpegRaise = void (*)(int messageCode);

// What running out of compressed data means.
enum class TJpegDataEnd : uint8_t {
    jdError,       // the data is all there is: libjpeg's premature-end error
    jdEndOfImage,  // an end-of-image marker stands in (libtiff's way with short strips); InputEnded tells
};

class TJpegErrorGuard {
public:
    TJpegErrorGuard(const TJpegErrorGuard&) = delete;
    TJpegErrorGuard& operator=(const TJpegErrorGuard&) = delete;

    // Runs calls into libjpeg; a fatal error in them raises the exception.
    template <class F>
    void Run(F&& calls) {
        if (const int code = Guarded(&Invoke<F>, &calls)) Raise(code);
    }

protected:
    explicit TJpegErrorGuard(TJpegRaise raise) : raise_(raise) {}
    ~TJpegErrorGuard() = default;
    // Installs the error manager on a libjpeg object before it is created.
    void Install(jpeg_common_struct& info);

private:
    template <class F>
    static void Invoke(void* calls) {
        (*static_cast<F*>(calls))();
    }
    // 0, or libjpeg's message code when call ended in a fatal error.
    int Guarded(void (*call)(void*), void* argument);
    [[noreturn]] void Raise(int code) const;
    [[noreturn]] static void ErrorExit(j_common_ptr info);

    jpeg_error_mgr errors_{};
    std::jmp_buf* jump_ = nullptr;  // the innermost guarded call's
    TJpegRaise raise_;
};

class TJpegDecompressor : public TJpegErrorGuard {
public:
    TJpegDecompressor(TJpegRaise raise, TJpegDataEnd end);
    ~TJpegDecompressor();

    jpeg_decompress_struct& Info() { return info_; }

    // Returns the decoder to its start (tables read before stay) and reads the header of data,
    // which must outlive the decoding; jpeg_read_header's result.
    int ReadHeader(std::span<const uint8_t> data, bool requireImage);
    // jpeg_start_decompress, with the colour spaces and options set in Info().
    void Start();
    // Decodes up to count rows, the first at first and each next one stride bytes further;
    // fewer when the image has no more rows or libjpeg delivers none. Returns the rows decoded.
    size_t ReadRows(uint8_t* first, std::ptrdiff_t stride, size_t count);
    // Ends the image: finished (read on to its end marker) when every row was read, abandoned
    // otherwise.
    void End();
    // The data ran out and an end-of-image marker stood in (jdEndOfImage only).
    bool InputEnded() const { return source_.ended; }

private:
    struct TSource {
        jpeg_source_mgr pub{};
        std::span<const uint8_t> data;
        TJpegDataEnd end = TJpegDataEnd::jdError;
        bool ended = false;
    };
    static void InitSource(j_decompress_ptr info);
    static boolean FillInputBuffer(j_decompress_ptr info);
    static void SkipInputData(j_decompress_ptr info, long count);
    static void TermSource(j_decompress_ptr) {}

    jpeg_decompress_struct info_{};
    TSource source_;
};

class TJpegCompressor : public TJpegErrorGuard {
public:
    explicit TJpegCompressor(TJpegRaise raise);
    ~TJpegCompressor();

    jpeg_compress_struct& Info() { return info_; }

    // jpeg_start_compress writing all tables, with the image and settings set in Info().
    void Start();
    // Compresses count rows, the first at first and each next one stride bytes further.
    void WriteRows(const uint8_t* first, std::ptrdiff_t stride, size_t count);
    // jpeg_finish_compress; the output then holds the whole file.
    void Finish();
    std::vector<uint8_t> TakeOutput() { return std::move(output_); }

private:
    struct TDestination {
        jpeg_destination_mgr pub{};
        std::vector<uint8_t>* out = nullptr;
    };
    static void InitDestination(j_compress_ptr info);
    static boolean EmptyOutputBuffer(j_compress_ptr info);
    static void TermDestination(j_compress_ptr info);

    jpeg_compress_struct info_{};
    TDestination destination_;
    std::vector<uint8_t> output_;
};

} // namespace vermaline
