/*
 * Holds a bitmap as width, height, pixel format, a row stride padded to 4 bytes, pixel bytes and a
 * palette, with indexed formats packing pixels most significant bit first. Reading goes through
 * ReadRowBGRA, which expands any row to B,G,R,A bytes; SetPixelFormat, CreateMask and GetPixel for
 * 15/16-bit build on it. SetPixelFormat and SetSize build new storage beside the old before
 * replacing it. Allocate keeps a palette that fits the format, so callers set palette_ before
 * allocating. Mutators finish with Changed().
 */
#include "platform/image/bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/image/canvas.h"
#include "base/exceptions.h"

namespace vermaline {

namespace {

// Index 0 is black and index 1 is white, so in a default 1-bit bitmap a set bit means white.
constexpr std::array<TPaletteEntry, 2> kBlackWhite = {{{0, 0, 0, 0}, {255, 255, 255, 0}}};

// The weights sum to 256, so the result stays in 0..255; white gives 255*256 >> 8 = 255.
int Luminance(uint8_t r, uint8_t g, uint8_t b) { return (r * 77 + g * 150 + b * 29) >> 8; }

} // namespace

// Rows are padded to a 32-bit boundary: width 3 at 4 bits is 12 bits, giving (12+31)/32 = 1 word,
// or 4 bytes; width 10 at 24 bits is 240 bits, giving 8 words, or 32 bytes.
size_t BytesPerScanLine(int64_t width, int bitsPerPixel) {
    return static_cast<size_t>(((width * bitsPerPixel + 31) / 32) * 4);
}

std::span<const TPaletteEntry> DefaultPaletteFor(TPixelFormat format) {
    switch (format) {
    case TPixelFormat::pf1bit: return kBlackWhite;
    case TPixelFormat::pf4bit: return SystemPalette16();
    case TPixelFormat::pf8bit: return FixedPalette256();
    // Non-indexed formats get an empty span, so they have no default palette.
    default: return {};
    }
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat format) {
    Allocate(width, height, format);
    // A new bitmap starts white rather than at the zeroed bytes Allocate leaves.
    FillWhite();
}

TBitmap::~TBitmap() = default;

void TBitmap::Allocate(int width, int height, TPixelFormat format) {
    // pfCustom is rejected before any field changes, as is a size that CheckImageSize refuses.
    if (format == TPixelFormat::pfCustom) throw EInvalidGraphic(messages::kInvalidPixelFormat);
    CheckImageSize(width, height, vermaline::BitsPerPixel(format));
    width_ = width;
    height_ = height;
    format_ = format;
    stride_ = BytesPerScanLine(width, vermaline::BitsPerPixel(format));
    pixels_.assign(stride_ * static_cast<size_t>(height), 0);
    if (IsIndexed(format)) {
        const size_t limit = size_t(1) << vermaline::BitsPerPixel(format);
        // An existing palette survives only when it has entries and fits the index range, for
        // example at most 256 entries for 8-bit; otherwise the format's default replaces it.
        if (palette_.empty() || palette_.size() > limit) {
            const auto fixed = DefaultPaletteFor(format);
            palette_.assign(fixed.begin(), fixed.end());
        }
    }
}

void TBitmap::FillWhite() {
    if (pixels_.empty()) return;
    if (!IsIndexed(format_)) {
        std::fill(pixels_.begin(), pixels_.end(), uint8_t(0xFF));
        // For 15-bit, each pixel's high byte becomes 0x7F, giving the word 0x7FFF: all three 5-bit
        // fields are 31 and the unused top bit is clear.
        if (format_ == TPixelFormat::pf15bit)
            for (int y = 0; y < height_; ++y)
                for (int x = 0; x < width_; ++x) ScanLine(y)[2 * x + 1] = 0x7F;
        return;
    }
    const int bits = BitsPerPixel();
    const unsigned index = GetNearestPaletteIndex(palette_, 255, 255, 255);
    uint8_t pattern = 0;
    // The palette index nearest white is repeated across the byte. At 4 bits, index 15 gives 0xFF
    // and index 7 gives 0x77; at 1 bit, index 1 gives 0xFF.
    for (int shift = 8 - bits; shift >= 0; shift -= bits) pattern = uint8_t(pattern | (index << shift));
    std::fill(pixels_.begin(), pixels_.end(), pattern);
}

// Returns to an empty device-format bitmap with no palette or alpha; the transparency settings are
// left as they were.
void TBitmap::Clear() {
    width_ = height_ = 0;
    stride_ = 0;
    format_ = TPixelFormat::pfDevice;
    pixels_.clear();
    palette_.clear();
    alpha_ = false;
    Changed();
}

void TBitmap::Reset(int width, int height, TPixelFormat format, std::span<const TPaletteEntry> palette) {
    // The palette is set before Allocate, so it is kept when it fits the format and replaced by
    // the default otherwise.
    palette_.assign(palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(std::min(palette.size(), kMaxPaletteEntries)));
    alpha_ = false;
    Allocate(width, height, format);
    FillWhite();
}

void TBitmap::SetSize(int width, int height) {
    if (width == width_ && height == height_) return;
    // The old pixels are moved into a temporary so Allocate starts from fresh storage; format and
    // palette carry over, and any newly exposed area stays white.
    TBitmap old;
    old.width_ = width_;
    old.height_ = height_;
    old.format_ = format_;
    old.stride_ = stride_;
    old.pixels_.swap(pixels_);
    Allocate(width, height, format_);
    FillWhite();
    const int rows = std::min(height_, old.height_);
    const int columns = std::min(width_, old.width_);
    const int bits = BitsPerPixel();
    const size_t fullBytes = static_cast<size_t>(columns) * bits / 8;
    for (int y = 0; y < rows; ++y) {
        std::memcpy(ScanLine(y), old.ScanLine(y), fullBytes);
        // For a trailing partial byte, only the old pixels' bits are taken. With 3 columns at 4
        // bits, fullBytes is 1 and rest is 4; keep = 0xFF00 >> 4 truncates to 0xF0, so the old
        // high nibble joins the white low nibble.
        const int rest = static_cast<int>((static_cast<size_t>(columns) * bits) % 8);
        if (rest != 0) {
            const uint8_t keep = uint8_t(0xFF00 >> rest);
            uint8_t& b = ScanLine(y)[fullBytes];
            b = uint8_t((old.ScanLine(y)[fullBytes] & keep) | (b & ~keep));
        }
    }
    Changed();
}

uint8_t* TBitmap::ScanLine(int y) {
    // Rows outside 0..height-1 throw; row y starts at y × stride.
    if (y < 0 || y >= height_) throw EInvalidGraphicOperation(messages::kScanLineIndex);
    return pixels_.data() + static_cast<size_t>(y) * stride_;
}

const uint8_t* TBitmap::ScanLine(int y) const {
    if (y < 0 || y >= height_) throw EInvalidGraphicOperation(messages::kScanLineIndex);
    return pixels_.data() + static_cast<size_t>(y) * stride_;
}

HPALETTE TBitmap::Palette() const {
    if (palette_.empty()) return nullptr;
    // Each call builds a new palette handle from the entries.
    return CreatePalette(palette_);
}

void TBitmap::SetPalette(HPALETTE palette) {
    // A null handle empties the palette only for non-indexed formats; indexed bitmaps keep theirs.
    if (palette)
        SetPaletteEntries(palette->palPalEntry);
    else if (!IsIndexed(format_))
        palette_.clear();
}

void TBitmap::SetPaletteEntries(std::span<const TPaletteEntry> entries) {
    size_t n = std::min(entries.size(), kMaxPaletteEntries);
    // Entries are clamped to kMaxPaletteEntries and, for indexed formats, to 2^bits, for example
    // 16 for 4-bit.
    if (IsIndexed(format_)) n = std::min(n, size_t(1) << BitsPerPixel());
    palette_.assign(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(n));
    PaletteModified = true;
    Changed();
}

// out must hold width × 4 bytes. Indices past the palette read as opaque black.
void TBitmap::ReadRowBGRA(int y, uint8_t* out) const {
    const uint8_t* row = ScanLine(y);
    // ScanLine runs first, so a bad y throws even when the width is zero.
    if (width_ == 0) return; // rows of no pixels have no storage
    const auto fromPalette = [&](unsigned index, uint8_t* o) {
        if (index < palette_.size()) {
            const TPaletteEntry& e = palette_[index];
            o[0] = e.peBlue;
            o[1] = e.peGreen;
            o[2] = e.peRed;
        } else {
            o[0] = o[1] = o[2] = 0;
        }
        o[3] = 255;
    };
    switch (format_) {
    case TPixelFormat::pf1bit:
        // At 1 bit, x = 9 reads byte 1 at shift 7 - 1 = 6; at 4 bits below, even x takes the high
        // nibble.
        for (int x = 0; x < width_; ++x) fromPalette((row[x >> 3] >> (7 - (x & 7))) & 1, out + 4 * x);
        break;
    case TPixelFormat::pf4bit:
        for (int x = 0; x < width_; ++x) fromPalette((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15, out + 4 * x);
        break;
    case TPixelFormat::pf8bit:
        for (int x = 0; x < width_; ++x) fromPalette(row[x], out + 4 * x);
        break;
    case TPixelFormat::pf15bit:
        for (int x = 0; x < width_; ++x) {
            const unsigned w = row[2 * x] | (row[2 * x + 1] << 8);
            // 5-bit fields are widened by repeating their top bits: 31 becomes 248|7 = 255, and 16
            // becomes 128|4 = 132.
            const unsigned r = (w >> 10) & 31, g = (w >> 5) & 31, b = w & 31;
            out[4 * x] = uint8_t((b << 3) | (b >> 2));
            out[4 * x + 1] = uint8_t((g << 3) | (g >> 2));
            out[4 * x + 2] = uint8_t((r << 3) | (r >> 2));
            out[4 * x + 3] = 255;
        }
        break;
    case TPixelFormat::pf16bit:
        for (int x = 0; x < width_; ++x) {
            const unsigned w = row[2 * x] | (row[2 * x + 1] << 8);
            const unsigned r = (w >> 11) & 31, g = (w >> 5) & 63, b = w & 31;
            out[4 * x] = uint8_t((b << 3) | (b >> 2));
            // Green has 6 bits here: 63 becomes 252|3 = 255.
            out[4 * x + 1] = uint8_t((g << 2) | (g >> 4));
            out[4 * x + 2] = uint8_t((r << 3) | (r >> 2));
            out[4 * x + 3] = 255;
        }
        break;
    case TPixelFormat::pf32bit:
        // Stored alpha is copied only when the bitmap carries an alpha channel; otherwise every
        // pixel reads as opaque.
        if (AlphaChannel()) {
            std::memcpy(out, row, static_cast<size_t>(width_) * 4);
        } else {
            for (int x = 0; x < width_; ++x) {
                std::memcpy(out + 4 * x, row + 4 * x, 3);
                out[4 * x + 3] = 255;
            }
        }
        break;
    case TPixelFormat::pfDevice:
    // Device, 24-bit and custom pixels are read as 3-byte B,G,R.
    case TPixelFormat::pf24bit:
    case TPixelFormat::pfCustom:
        for (int x = 0; x < width_; ++x) {
            out[4 * x] = row[3 * x];
            out[4 * x + 1] = row[3 * x + 1];
            out[4 * x + 2] = row[3 * x + 2];
            out[4 * x + 3] = 255;
        }
        break;
    }
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == format_) return;
    if (format == TPixelFormat::pfCustom) throw EInvalidGraphic(messages::kInvalidPixelFormat);
    // Device and 24-bit share one layout, so only the tag changes. An empty bitmap is simply
    // reallocated in the new format.
    const bool sameLayout = (format == TPixelFormat::pfDevice && format_ == TPixelFormat::pf24bit) ||
                            (format == TPixelFormat::pf24bit && format_ == TPixelFormat::pfDevice);
    if (sameLayout || Empty()) {
        format_ = format;
        if (Empty()) Allocate(width_, height_, format);
        Changed();
        return;
    }
    TBitmap target;
    const int bits = vermaline::BitsPerPixel(format);
    bool byLuminance = false;
    if (IsIndexed(format)) {
        // The source palette is reused when it fits. Otherwise the default is used, and a 1-bit
        // target then thresholds luminance (at least 128 becomes white index 1) instead of
        // searching for the nearest colour.
        if (!palette_.empty() && palette_.size() <= (size_t(1) << bits)) {
            target.palette_ = palette_;
        } else {
            const auto fixed = DefaultPaletteFor(format);
            target.palette_.assign(fixed.begin(), fixed.end());
            byLuminance = format == TPixelFormat::pf1bit;
        }
    } else {
        target.palette_ = palette_;
    }
    target.Allocate(width_, height_, format);
    std::vector<uint8_t> bgra(static_cast<size_t>(width_) * 4);
    std::unique_ptr<TNearestColorCache> cache;
    // The nearest-colour cache is built only for indexed targets that search the palette.
    if (IsIndexed(format) && !byLuminance) cache = std::make_unique<TNearestColorCache>(target.palette_);
    for (int y = 0; y < height_; ++y) {
        ReadRowBGRA(y, bgra.data());
        if (format_ == TPixelFormat::pf32bit)
            for (int x = 0; x < width_; ++x) bgra[4 * x + 3] = ScanLine(y)[4 * x + 3];
        uint8_t* out = target.ScanLine(y);
        for (int x = 0; x < width_; ++x) {
            const uint8_t b = bgra[4 * x], g = bgra[4 * x + 1], r = bgra[4 * x + 2];
            switch (format) {
            case TPixelFormat::pf1bit: {
                const unsigned i = byLuminance ? (Luminance(r, g, b) >= 128 ? 1u : 0u) : cache->Index(r, g, b);
                // Allocate zeroed the target rows, so set bits only need OR-ing in.
                if (i) out[x >> 3] = uint8_t(out[x >> 3] | (0x80 >> (x & 7)));
                break;
            }
            case TPixelFormat::pf4bit:
                out[x >> 1] = uint8_t(out[x >> 1] | (cache->Index(r, g, b) << ((x & 1) ? 0 : 4)));
                break;
            case TPixelFormat::pf8bit: out[x] = cache->Index(r, g, b); break;
            case TPixelFormat::pf15bit: {
                const unsigned w = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
                out[2 * x] = uint8_t(w);
                out[2 * x + 1] = uint8_t(w >> 8);
                break;
            }
            case TPixelFormat::pf16bit: {
                const unsigned w = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
                out[2 * x] = uint8_t(w);
                out[2 * x + 1] = uint8_t(w >> 8);
                break;
            }
            case TPixelFormat::pf32bit:
                out[4 * x] = b;
                out[4 * x + 1] = g;
                out[4 * x + 2] = r;
                // A source without alpha gives alpha byte 0.
                out[4 * x + 3] = format_ == TPixelFormat::pf32bit ? bgra[4 * x + 3] : 0;
                break;
            default:
                out[3 * x] = b;
                out[3 * x + 1] = g;
                out[3 * x + 2] = r;
                break;
            }
        }
    }
    if (format != TPixelFormat::pf32bit) alpha_ = false;
    format_ = format;
    stride_ = target.stride_;
    // The new pixels and palette are swapped in; width and height are unchanged.
    pixels_.swap(target.pixels_);
    palette_.swap(target.palette_);
    Changed();
}

TColor TBitmap::GetPixel(int x, int y) const {
    // Out-of-range coordinates give clNone. Indices past the palette give black.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return clNone;
    const uint8_t* row = ScanLine(y);
    const auto entry = [&](unsigned i) {
        return i < palette_.size() ? RGB(palette_[i].peRed, palette_[i].peGreen, palette_[i].peBlue) : clBlack;
    };
    switch (format_) {
    case TPixelFormat::pf1bit: return entry((row[x >> 3] >> (7 - (x & 7))) & 1);
    case TPixelFormat::pf4bit: return entry((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
    case TPixelFormat::pf8bit: return entry(row[x]);
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit: {
        // 15- and 16-bit pixels decode their whole row to reuse the widening in ReadRowBGRA.
        std::vector<uint8_t> bgra(static_cast<size_t>(width_) * 4);
        ReadRowBGRA(y, bgra.data());
        return RGB(bgra[4 * x + 2], bgra[4 * x + 1], bgra[4 * x]);
    }
    case TPixelFormat::pf32bit: return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default: return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
}

void TBitmap::SetPixel(int x, int y, TColor color) {
    // Out-of-range coordinates are ignored.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    color = ColorToRGB(color);
    const uint8_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    uint8_t* row = ScanLine(y);
    switch (format_) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit: {
        const unsigned i = GetNearestPaletteIndex(palette_, r, g, b);
        const int bits = BitsPerPixel();
        const int perByte = 8 / bits;
        // The nearest palette index is written into its bit field. At 4 bits, x = 3 gives perByte
        // 2, shift 8 - 4×2 = 0, byte 1 and mask 0x0F; at 1 bit, x = 2 gives shift 5 and mask 0x20.
        const int shift = 8 - bits * (x % perByte + 1);
        uint8_t& cell = row[x / perByte];
        const uint8_t mask = uint8_t(((1u << bits) - 1) << shift);
        cell = uint8_t((cell & ~mask) | ((i << shift) & mask));
        break;
    }
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit: {
        const unsigned w = format_ == TPixelFormat::pf15bit ? ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)
                                                            : ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        row[2 * x] = uint8_t(w);
        row[2 * x + 1] = uint8_t(w >> 8);
        break;
    }
    case TPixelFormat::pf32bit:
        row[4 * x] = b;
        row[4 * x + 1] = g;
        row[4 * x + 2] = r;
        row[4 * x + 3] = 255;
        break;
    default:
        row[3 * x] = b;
        row[3 * x + 1] = g;
        row[3 * x + 2] = r;
        break;
    }
}

TColor TBitmap::TransparentColor() const {
    // A fixed colour wins when one is set; otherwise the bottom-left pixel is used, and an empty
    // bitmap gives clDefault.
    if (transparentMode_ == TTransparentMode::tmFixed && transparentColor_ != clDefault) return transparentColor_;
    if (Empty()) return clDefault;
    return GetPixel(0, height_ - 1);
}

void TBitmap::SetTransparentColor(TColor color) {
    transparentColor_ = color;
    // clDefault switches back to automatic mode.
    transparentMode_ = color == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
    Changed();
}

std::unique_ptr<TBitmap> TBitmap::CreateMask(TColor color) const {
    auto mask = std::make_unique<TBitmap>(width_, height_, TPixelFormat::pf1bit);
    // The constructor filled white, so the mask is cleared; a bit is set only where the expanded
    // pixel exactly equals the colour.
    std::fill(mask->pixels_.begin(), mask->pixels_.end(), uint8_t(0));
    const TColor key = ColorToRGB(color);
    std::vector<uint8_t> bgra(static_cast<size_t>(width_) * 4);
    for (int y = 0; y < height_; ++y) {
        ReadRowBGRA(y, bgra.data());
        uint8_t* out = mask->ScanLine(y);
        for (int x = 0; x < width_; ++x)
            if (RGB(bgra[4 * x + 2], bgra[4 * x + 1], bgra[4 * x]) == key) out[x >> 3] = uint8_t(out[x >> 3] | (0x80 >> (x & 7)));
    }
    return mask;
}

TBitmapCanvas& TBitmap::Canvas() {
    // The canvas is made on first use and then kept.
    if (!canvas_) canvas_ = std::make_unique<TBitmapCanvas>(*this);
    return *canvas_;
}

TDIBCopy TBitmap::GetDIB(int bitsPerPixel, bool bottomUp) const {
    const int ownBits = BitsPerPixel();
    // 0 means the bitmap's own depth. Any other depth converts a copy, with 16 meaning 5-5-5;
    // unsupported depths throw.
    if (bitsPerPixel == 0) bitsPerPixel = ownBits;
    const TBitmap* source = this;
    TBitmap converted;
    if (bitsPerPixel != ownBits) {
        TPixelFormat f;
        switch (bitsPerPixel) {
        case 1: f = TPixelFormat::pf1bit; break;
        case 4: f = TPixelFormat::pf4bit; break;
        case 8: f = TPixelFormat::pf8bit; break;
        case 16: f = TPixelFormat::pf15bit; break;
        case 24: f = TPixelFormat::pf24bit; break;
        case 32: f = TPixelFormat::pf32bit; break;
        default: throw EInvalidGraphic(messages::kInvalidPixelFormat);
        }
        converted.Assign(*this);
        converted.SetPixelFormat(f);
        source = &converted;
    }
    TDIBCopy dib;
    dib.Width = width_;
    dib.Height = height_;
    dib.BitsPerPixel = bitsPerPixel;
    dib.BottomUp = bottomUp;
    dib.Stride = source->stride_;
    if (bitsPerPixel <= 8) {
        // Indexed DIBs get a 2^bits colour table; slots past the palette stay zero.
        dib.ColorTable.resize(size_t(1) << bitsPerPixel);
        const auto& pal = source->palette_;
        for (size_t i = 0; i < pal.size() && i < dib.ColorTable.size(); ++i)
            dib.ColorTable[i] = {pal[i].peBlue, pal[i].peGreen, pal[i].peRed, 0};
    }
    dib.Bits.resize(source->pixels_.size());
    for (int y = 0; y < height_; ++y) {
        // With bottomUp, source row 0 is stored last.
        const int stored = bottomUp ? height_ - 1 - y : y;
        std::memcpy(dib.Row(stored), source->ScanLine(y), dib.Stride);
    }
    return dib;
}

void TBitmap::Assign(const TGraphic& source) {
    // Assigning a bitmap to itself does nothing. A bitmap source copies size, pixels, palette,
    // alpha and transparency settings, but not the canvas.
    if (&source == this) return;
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
        width_ = bitmap->width_;
        height_ = bitmap->height_;
        format_ = bitmap->format_;
        stride_ = bitmap->stride_;
        pixels_ = bitmap->pixels_;
        palette_ = bitmap->palette_;
        alpha_ = bitmap->alpha_;
        transparentColor_ = bitmap->transparentColor_;
        transparentMode_ = bitmap->transparentMode_;
        SetTransparent(bitmap->Transparent());
        Changed();
        return;
    }
    // Any other graphic is rendered at its own size onto a white device bitmap.
    palette_.clear();
    alpha_ = false;
    Allocate(source.Width(), source.Height(), TPixelFormat::pfDevice);
    FillWhite();
    if (!Empty()) const_cast<TGraphic&>(source).Draw(Canvas(), Rect(0, 0, width_, height_));
    if (const HPALETTE palette = source.Palette()) palette_ = palette->palPalEntry;
    Changed();
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
    // Nothing is drawn for an empty bitmap or an empty rectangle.
    if (Empty() || rect.IsEmpty()) return;
    canvas.DrawBitmap(rect, *this);
}

} // namespace vermaline
