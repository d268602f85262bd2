#include "readers/jpeg/jpeg_codec.h"

#include <algorithm>
#include <cstdlib>

#include <jerror.h>

#include "platform/image/bitmap.h"
#include "color/color_profile.h"
#include "readers/jpeg/jpeg_image.h"
#include "codecs/libjpeg_session.h"

namespace vermaline {

namespace {

[[noreturn]] void RaiseJpegError(int code) { throw EJPEG(Format(messages::kJpegError, code)); }

// Progressive files may hold any number of scans, each one a pass over the whole image; a
// few bytes per scan could keep the decoder busy for hours. Real files have a dozen.
constexpr int kMaxScans = 1000;

void LimitScans(j_common_ptr cinfo) {
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        ERREXIT1(cinfo, JERR_BAD_SCAN_SCRIPT, kMaxScans);
}

// A decoder over a whole JPEG file held in memory, its header read; truncated data is an error.
class TFileDecoder : public TJpegDecompressor {
public:
    explicit TFileDecoder(std::span<const uint8_t> data) : TJpegDecompressor(RaiseJpegError, TJpegDataEnd::jdError) {
        progress_.progress_monitor = LimitScans;
        Info().progress = &progress_;
        Run([&] {
            jpeg_save_markers(&Info(), JPEG_APP0 + 1, 0xFFFF);   // EXIF
            jpeg_save_markers(&Info(), JPEG_APP0 + 2, 0xFFFF);   // an ICC profile's chunks
        });
        ReadHeader(data, true);
    }

private:
    jpeg_progress_mgr progress_{};
};

// Photoshop's convention, which ImageMagick and Pillow follow: stored values are 255 minus
// the ink. Red = (255 - cyan) (255 - black) / 255, rounded as Pillow rounds it.
inline uint8_t InkToLight(unsigned storedInk, unsigned storedBlack) {
    const unsigned ink = 255 - storedInk;
    const unsigned t = ink * storedBlack + 128;
    return static_cast<uint8_t>(storedBlack - (((t >> 8) + t) >> 8));
}

// libjpeg's luminance weights (0.299, 0.587, 0.114 in 16-bit fixed point).
inline uint8_t Luma(unsigned r, unsigned g, unsigned b) {
    return static_cast<uint8_t>((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
}

void CmykRowToBgr(const uint8_t* in, uint8_t* out, JDIMENSION width, bool grayscale, const TCmykToSrgb* profile) {
    if (profile) {
        profile->Convert(in, out, width);
        if (grayscale)
            for (JDIMENSION x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = Luma(out[2], out[1], out[0]);
        return;
    }
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        const uint8_t r = InkToLight(in[0], in[3]);
        const uint8_t g = InkToLight(in[1], in[3]);
        const uint8_t b = InkToLight(in[2], in[3]);
        if (grayscale) {
            out[0] = out[1] = out[2] = Luma(r, g, b);
        } else {
            out[0] = b;
            out[1] = g;
            out[2] = r;
        }
    }
}

void GrayRowToBgr(const uint8_t* in, uint8_t* out, JDIMENSION width) {
    for (JDIMENSION x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
}

} // namespace

std::vector<uint8_t> EncodeJpeg(const uint8_t* topRow, std::ptrdiff_t rowDistance, int width, int height,
                                const TJpegEncodeSettings& settings) {
    TJpegCompressor encoder(RaiseJpegError);
    jpeg_compress_struct& cinfo = encoder.Info();
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    // The bitmap's blue-green-red pixels reach the encoder as red, green, blue: libjpeg reads
    // them in that order itself, which gives the same file as swapping them beforehand.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    encoder.Run([&] {
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, settings.Quality, TRUE);
        if (settings.Grayscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
        if (settings.Progressive) jpeg_simple_progression(&cinfo);
    });
    encoder.Start();
    // A marker holds at most 65533 bytes; a larger EXIF block is left out.
    if (!settings.Exif.empty() && settings.Exif.size() <= 65533)
        encoder.Run([&] {
            jpeg_write_marker(&cinfo, JPEG_APP0 + 1, settings.Exif.data(), static_cast<unsigned>(settings.Exif.size()));
        });
    encoder.WriteRows(topRow, rowDistance, static_cast<size_t>(height));
    encoder.Finish();
    return encoder.TakeOutput();
}

TJpegHeader ReadJpegHeader(std::span<const uint8_t> data) {
    TFileDecoder d(data);
    jpeg_decompress_struct& cinfo = d.Info();
    TJpegHeader header{static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height), cinfo.num_components, {}, {}};
    JOCTET* profile = nullptr;
    unsigned length = 0;
    // A profile whose chunks are missing or out of order is left out, as libjpeg reports it.
    bool found = false;
    d.Run([&] { found = jpeg_read_icc_profile(&cinfo, &profile, &length); });
    if (found) {
        header.IccProfile.assign(profile, profile + length);
        std::free(profile);
    }
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::equal(m->data, m->data + 6, "Exif\0\0")) {
            header.Exif.assign(m->data, m->data + m->data_length);
            break;
        }
    }
    return header;
}

void DecodeJpeg(std::span<const uint8_t> data, const TJpegDecodeSettings& settings, TBitmap& target) {
    TFileDecoder d(data);
    jpeg_decompress_struct& cinfo = d.Info();
    const int width = static_cast<int>(cinfo.image_width);
    const int height = static_cast<int>(cinfo.image_height);
    CheckImageSize(width, height, 24);
    // libjpeg's coefficient buffers of progressive and multi-scan images stay within what the
    // bitmap itself may take.
    cinfo.mem->max_memory_to_use = static_cast<long>(kMaxImageBytes);
    target.Reset(width, height, TPixelFormat::pfDevice, {});
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const TCmykToSrgb profile(cmyk ? settings.Profile : std::span<const uint8_t>{}, true);
    cinfo.dct_method = settings.Fast ? JDCT_IFAST : JDCT_ISLOW;
    cinfo.do_fancy_upsampling = settings.Fast ? FALSE : TRUE;
    cinfo.do_block_smoothing = settings.Smoothing ? TRUE : FALSE;
    cinfo.out_color_space = cmyk ? JCS_CMYK : settings.Grayscale ? JCS_GRAYSCALE : JCS_EXT_BGR;
    d.Start();
    const size_t rows = static_cast<size_t>(height);
    if (cinfo.out_color_space == JCS_EXT_BGR) {
        if (d.ReadRows(target.ScanLine(0), static_cast<std::ptrdiff_t>(target.RowStride()), rows) < rows)
            RaiseJpegError(JERR_INPUT_EOF);
        // Every row is there; jpeg_finish_decompress would only read on to the end marker, and
        // whatever follows the image does not matter.
        return;
    }
    // The other colour spaces go through scratch (4 bytes a pixel) a row at a time.
    std::vector<JSAMPLE> scratch(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        if (d.ReadRows(scratch.data(), 0, 1) != 1) RaiseJpegError(JERR_INPUT_EOF);
        if (cmyk)
            CmykRowToBgr(scratch.data(), target.ScanLine(y), cinfo.output_width, settings.Grayscale,
                         profile.Valid() ? &profile : nullptr);
        else
            GrayRowToBgr(scratch.data(), target.ScanLine(y), cinfo.output_width);
    }
}

} // namespace vermaline
