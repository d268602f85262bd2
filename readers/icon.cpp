/*
 * Reads an icon or cursor directory, picks one image by measuring each entry's own data, and
 * decodes it as PNG or DIB into a 32-bit bitmap with straight alpha; SaveToStream writes a single
 * 32-bit image back. LoadFromStream parses the directory with ParseIconDirectory and calls Measure
 * on each 16-byte entry, or only on the one ImageIndex names. It then reads the chosen entry's
 * bytes into memory and decodes them there. SetImage stores the result and RebuildMask derives the
 * 1-bit mask from its alpha, so image_ and mask_ stay in step. PNG entries need a decoder
 * installed through SetPngDecoder beforehand, or they fail as invalid icons.
 */
#include "readers/icon.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "platform/system/stream_bytes.h"
#include "platform/image/bitmap_bmp.h"
#include "platform/image/canvas.h"
#include "base/exceptions.h"
#include "platform/system/stream.h"

namespace vermaline {

namespace {

constexpr int64_t kEntrySize = 16;
constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Index 0 (black) for opaque pixels and index 1 (white) for transparent ones, matching the bits
// RebuildMask sets.
constexpr std::array<TPaletteEntry, 2> kMaskPalette = {{{0, 0, 0, 0}, {255, 255, 255, 0}}};

[[noreturn]] void InvalidIcon() { throw EInvalidGraphic(messages::kInvalidIcon); }

// A function-local static, created on first use and shared by every TIcon; while it holds no
// function, PNG entries cannot be decoded.
TIcon::TPngDecoder& PngDecoder() {
    static TIcon::TPngDecoder decoder;
    return decoder;
}

// One image of the icon directory, measured from its own data (the directory's one-byte sizes
// cannot say 256 or more, and its depth is often left 0).
struct Candidate {
    int64_t offset = 0;
    int64_t size = 0;
    bool png = false;
    int64_t pixels = 0;
    int depth = 0;
};

// The entry's byte count is at offset 8 and its data offset at 12, counted from base, the
// directory's start. Entries under 16 bytes or reaching past the stream's end are rejected. Only
// up to 26 bytes of the data are read, enough for a PNG's IHDR fields.
bool Measure(TStream& stream, int64_t base, const TByteView& entry, int64_t streamSize, Candidate& c) {
    c.size = entry.U32LE(8);
    c.offset = base + entry.U32LE(12);
    if (c.size < 16 || c.offset + c.size > streamSize) return false;
    std::array<uint8_t, 26> bytes{};
    stream.SetPosition(c.offset);
    const int64_t n = std::min<int64_t>(c.size, int64_t(bytes.size()));
    if (stream.Read(bytes.data(), n) != n) return false;
    const TByteView head(std::span<const uint8_t>(bytes.data(), size_t(n)), messages::kInvalidIcon);
    int64_t width = 0, height = 0;
    // PNG: big-endian width at 16 and height at 20, bit depth at 24 and colour type at 25. The
    // depth is bit depth times the channel count of that colour type, so type 6 at 8 bits gives
    // 32; colour types 1, 5 and any above 6 give 0.
    if (n >= 26 && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) {
        static constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
        c.png = true;
        width = head.U32BE(16);
        height = head.U32BE(20);
        c.depth = head.U8(24) * (head.U8(25) <= 6 ? kChannels[head.U8(25)] : 0);
    } else {
        const uint32_t headerSize = head.U32LE(0);
        // A 12-byte core header holds 16-bit sizes. The stored height counts the colour rows and
        // the AND mask rows together, so it is halved: a stored 64 is a 32-row image.
        if (headerSize == 12) {
            width = head.U16LE(4);
            height = head.U16LE(6) / 2;
            c.depth = int(head.U16LE(10));
        } else if (headerSize >= 16 && n >= 16) {
            width = head.I32LE(4);
            height = head.I32LE(8) / 2;
            c.depth = int(head.U16LE(14));
        }
    }
    // PNG limits both sizes to 2^31 - 1, which also keeps the product inside 64 bits.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
    c.pixels = width * height;
    return true;
}

} // namespace

std::optional<TIconDirectory> ParseIconDirectory(const TByteView& bytes) {
    const TIconDirectory directory{bytes.U16LE(2), bytes.U16LE(4)};
    // Cursors share the icon's layout: other readers (Pillow, ImageMagick) read both.
    if (bytes.U16LE(0) != 0 || (directory.Type != 1 && directory.Type != 2) || directory.Count == 0) return std::nullopt;
    return directory;
}

void TIcon::SetPngDecoder(TPngDecoder decoder) { PngDecoder() = std::move(decoder); }

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

void TIcon::Assign(const TGraphic& source) {
    if (&source == this) return;
    if (const auto* icon = dynamic_cast<const TIcon*>(&source)) {
        image_.Assign(icon->image_);
        mask_.Assign(icon->mask_);
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TIcon::Draw(TCanvas& canvas, const TRect& rect) {
    if (Empty() || rect.IsEmpty()) return;
    canvas.DrawBitmap(rect, image_);
}

void TIcon::SetImage(const TBitmap& image) {
    image_.Assign(image);
    image_.SetAlphaChannel(true);
    RebuildMask();
    Changed();
}

void TIcon::RebuildMask() {
    const int w = image_.Width(), h = image_.Height();
    // Each row is zeroed first, so padding bits and opaque pixels read 0. Bits run from the most
    // significant down: pixel 10 sets 0x20 in byte 1.
    mask_.Reset(w, h, TPixelFormat::pf1bit, kMaskPalette);
    for (int y = 0; y < h; ++y) {
        uint8_t* out = mask_.ScanLine(y);
        std::memset(out, 0, mask_.RowStride());
        const uint8_t* in = image_.ScanLine(y);
        for (int x = 0; x < w; ++x)
            if (in[4 * x + 3] == 0) out[x >> 3] = uint8_t(out[x >> 3] | (0x80 >> (x & 7)));
    }
}

void TIcon::SetSize(int width, int height) {
    const int oldWidth = Width(), oldHeight = Height();
    if (width == oldWidth && height == oldHeight) return;
    // An empty image starts as a new 32-bit bitmap. The loop then clears alpha only in the added
    // area: going from 16x16 to 20x24 clears columns 16 to 19 of rows 0 to 15, and every column of
    // rows 16 to 23.
    if (image_.Empty()) image_.Reset(width, height, TPixelFormat::pf32bit, {});
    else image_.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image_.ScanLine(y);
        for (int x = (y < oldHeight ? oldWidth : 0); x < width; ++x) row[4 * x + 3] = 0;
    }
    image_.SetAlphaChannel(true);
    RebuildMask();
    Changed();
}

void TIcon::LoadFromStream(TStream& stream) {
    // Entry offsets count from the directory's position rather than from 0, so an icon stored
    // inside a larger stream still reads correctly.
    const int64_t base = stream.Position();
    const int64_t streamSize = stream.Size();
    TStreamBytes in(stream, messages::kInvalidIcon);
    std::array<uint8_t, TIconDirectory::kSize> header;
    in.Read(header.data(), header.size());
    const std::optional<TIconDirectory> directory = ParseIconDirectory(TByteView(header, messages::kInvalidIcon));
    if (!directory) InvalidIcon();
    const int64_t count = directory->Count;
    std::vector<uint8_t> storage;
    const TByteView entries = in.ReadView(static_cast<uint64_t>(count * kEntrySize), storage);

    Candidate best;
    bool found = false;
    // With an index given, only that entry is tried, and an index past the count or an entry that
    // fails Measure makes the icon invalid. Otherwise every entry is measured and those that fail
    // are skipped.
    if (ImageIndex >= 0) {
        found = ImageIndex < count && Measure(stream, base, entries.Sub(uint64_t(ImageIndex) * kEntrySize, kEntrySize), streamSize, best);
    } else {
        for (int64_t i = 0; i < count; ++i) {
            Candidate c;
            if (!Measure(stream, base, entries.Sub(uint64_t(i) * kEntrySize, kEntrySize), streamSize, c)) continue;
            // Strictly larger pixel counts, then strictly deeper images, replace the best, so
            // among identical candidates the earliest entry wins.
            if (!found || c.pixels > best.pixels || (c.pixels == best.pixels && c.depth > best.depth)) best = c;
            found = true;
        }
    }
    if (!found) InvalidIcon();

    // Measure left the stream inside some entry, hence the seek. Copying the entry into memory
    // keeps the decoders from reading beyond it.
    std::vector<uint8_t> data(static_cast<size_t>(best.size));
    stream.SetPosition(best.offset);
    stream.ReadBuffer(data.data(), best.size);
    TBytesStream entry(data.data(), data.size());
    TBitmap image;
    if (best.png) {
        if (!PngDecoder()) throw EInvalidGraphic(messages::kInvalidIcon);
        PngDecoder()(entry, image);
        // Decoded images without alpha are made fully opaque after widening to 32 bits, so their
        // converted alpha bytes cannot hide pixels.
        const bool alpha = image.AlphaChannel();
        image.SetPixelFormat(TPixelFormat::pf32bit);
        if (!alpha)
            for (int y = 0; y < image.Height(); ++y)
                for (int x = 0; x < image.Width(); ++x) image.ScanLine(y)[4 * x + 3] = 255;
    } else {
        try {
            ReadDIB(entry, image, true);
        } catch (const EInvalidGraphic& e) {
            // A generic bad-bitmap error is reported as a bad icon; any other error is rethrown
            // unchanged.
            if (std::string(e.what()) == messages::kInvalidBitmap) InvalidIcon();
            throw;
        }
        const bool alpha = image.AlphaChannel();
        image.SetPixelFormat(TPixelFormat::pf32bit);
        if (!alpha) {
            // The AND mask after the colour pixels: 1 is transparent. Icons whose mask is cut
            // off are drawn opaque.
            const int w = image.Width(), h = image.Height();
            // The mask is stored bottom-up like the DIB rows, one bit per pixel, so image row y
            // reads mask row h - 1 - y. A short read zeroes the whole mask, which leaves every
            // pixel opaque.
            const size_t stride = BytesPerScanLine(w, 1);
            std::vector<uint8_t> mask(stride * static_cast<size_t>(h), 0);
            if (entry.Read(mask.data(), static_cast<int64_t>(mask.size())) != static_cast<int64_t>(mask.size()))
                std::fill(mask.begin(), mask.end(), uint8_t(0));
            for (int y = 0; y < h; ++y) {
                const uint8_t* bits = &mask[static_cast<size_t>(h - 1 - y) * stride];
                uint8_t* row = image.ScanLine(y);
                // A set mask bit gives alpha 0 (transparent); a clear one gives 255.
                for (int x = 0; x < w; ++x) row[4 * x + 3] = ((bits[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
            }
        }
    }
    SetImage(image);
}

// The guard puts the stream back when the function returns. A stream shorter than the 6-byte
// header, or a header ParseIconDirectory rejects, counts as 0 images.
int TIcon::CountImages(TStream& stream) {
    TStreamPositionGuard guard(stream);
    std::array<uint8_t, TIconDirectory::kSize> header;
    if (stream.Read(header.data(), int64_t(header.size())) != int64_t(header.size())) return 0;
    const std::optional<TIconDirectory> directory = ParseIconDirectory(TByteView(header, messages::kInvalidIcon));
    return directory ? directory->Count : 0;
}

void TIcon::SaveToStream(TStream& stream) {
    if (Empty()) return;
    const int w = Width(), h = Height();
    const size_t maskStride = BytesPerScanLine(w, 1);
    // Colour pixels take 4 bytes each and the mask takes one row stride per row: a 32x32 image
    // with a 4-byte mask row gives 4096 + 128 = 4224 bytes.
    const uint64_t pixelBytes = uint64_t(w) * uint64_t(h) * 4 + uint64_t(maskStride) * uint64_t(h);
    // The entry and bitmap header store these sizes in 32 bits, so larger images are refused
    // before anything is written.
    if (40 + pixelBytes > UINT32_MAX) throw EInvalidGraphic(Format(messages::kImageTooLarge, w, h));
    std::vector<uint8_t> head(22 + 40, 0);
    StoreU16LE(&head[2], 1);   // icon
    StoreU16LE(&head[4], 1);   // one image
    // The directory's size bytes cannot hold 256 or more, so such sizes are written as 0.
    head[6] = uint8_t(w >= 256 ? 0 : w);
    head[7] = uint8_t(h >= 256 ? 0 : h);
    StoreU16LE(&head[10], 1);  // planes
    StoreU16LE(&head[12], 32);
    StoreU32LE(&head[14], static_cast<uint32_t>(40 + pixelBytes));
    // The image data starts right after the 6-byte directory header and its single 16-byte entry.
    StoreU32LE(&head[18], 22);
    StoreU32LE(&head[22], 40);
    StoreU32LE(&head[26], static_cast<uint32_t>(w));
    StoreU32LE(&head[30], static_cast<uint32_t>(2 * h));  // colour pixels and AND mask
    StoreU16LE(&head[34], 1);
    StoreU16LE(&head[36], 32);
    StoreU32LE(&head[42], static_cast<uint32_t>(pixelBytes));
    stream.WriteBuffer(head.data(), static_cast<int64_t>(head.size()));
    // Rows are written bottom-up: first all colour rows, then all mask rows, as the doubled height
    // above announces.
    for (int y = h - 1; y >= 0; --y) stream.WriteBuffer(image_.ScanLine(y), int64_t(w) * 4);
    for (int y = h - 1; y >= 0; --y) stream.WriteBuffer(mask_.ScanLine(y), static_cast<int64_t>(maskStride));
}

} // namespace vermaline
