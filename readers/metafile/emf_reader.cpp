// Reads an enhanced metafile: checks the header and every record's size and count against the
// data, then plays the drawing records through a metafile player. Records that draw nothing we
// render (text, clipping, paths...) are skipped by their size.
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/image/bitmap.h"
#include "readers/metafile/emf_format.h"
#include "platform/metafile/metafile_bytes.h"
#include "platform/metafile/metafile_player.h"

namespace vermaline {

namespace {

// The reader takes the reference device's millimetre size from offsets 80 and 84 without further
// checks, so any header shorter than 88 bytes is rejected.
constexpr size_t kMinimumHeaderSize = 88;

// Plays one EMF's records into a metafile player. Pens and brushes made by create records are
// stored in objects_, indexed by the handle the record names, and are handed to the player when a
// select record names that handle.
class TEmfReader {
public:
    // The table has one slot per handle declared in the header, and at least one. Slot 0 is never
    // filled (see SetObject), so a count of 0 still gives a valid empty table.
    TEmfReader(const TByteView& file, size_t handles, const TXForm& deviceToFrame, double pixelsPerMM)
        : file_(file), objects_(std::max<size_t>(handles, 1)), player_(deviceToFrame, pixelsPerMM, kMapModeText) {}

    void Play(const TByteView& r, uint32_t type);
    std::vector<TMetafileOp>& Ops() { return player_.Ops(); }

private:
    // Each point takes 4 bytes (two int16) or 8 bytes (two int32). The count is 64-bit, so count *
    // size cannot overflow for a 32-bit record count. For example, 3 sixteen-bit points need 12
    // bytes from offset.
    std::vector<TPointF> ReadPoints(const TByteView& r, size_t offset, uint64_t count, bool sixteen) const;
    void Poly(const TByteView& r, uint32_t type);
    void PolyPoly(const TByteView& r, bool sixteen, bool polygon);
    void SelectObject(uint32_t index);
    void SetObject(uint32_t index, const TGdiObject& object);
    TDecodedDIB Dib(const TByteView& r, size_t fields) const;
    void Blt(const TByteView& r, bool stretch);
    void SetDIBitsToDevice(const TByteView& r);
    void StretchDIBits(const TByteView& r);

    TByteView file_;
    std::vector<std::optional<TGdiObject>> objects_;
    TMetafilePlayer player_;
};

std::vector<TPointF> TEmfReader::ReadPoints(const TByteView& r, size_t offset, uint64_t count, bool sixteen) const {
    const uint64_t size = sixteen ? 4 : 8;
    if (!r.Has(offset, count * size)) RaiseInvalidMetafile();
    std::vector<TPointF> points(static_cast<size_t>(count));
    for (size_t i = 0; i < points.size(); ++i) {
        const size_t at = offset + i * size;
        points[i] = sixteen ? TPointF{double(r.I16LE(at)), double(r.I16LE(at + 2))}
                            : TPointF{double(r.I32LE(at)), double(r.I32LE(at + 4))};
    }
    return points;
}

// These records all share one layout: the bounds at 8..24, the point count at 24 and the points
// from 28. Only the type picks the point width and the player call.
void TEmfReader::Poly(const TByteView& r, uint32_t type) {
    const bool sixteen = type == emr::Polygon16 || type == emr::Polyline16 || type == emr::PolylineTo16;
    const std::vector<TPointF> points = ReadPoints(r, 28, r.U32LE(24), sixteen);
    if (type == emr::Polygon || type == emr::Polygon16) player_.Polygon(points);
    else if (type == emr::PolylineTo || type == emr::PolylineTo16) player_.PolylineTo(points);
    else player_.Polyline(points);
}

// The polygon count is at 24 and the total point count at 28. The per-polygon counts start at 32,
// and the points follow right after them. For example, counts {3, 2} with total 5 place the points
// at 40.
void TEmfReader::PolyPoly(const TByteView& r, bool sixteen, bool polygon) {
    const uint64_t polygons = r.U32LE(24), total = r.U32LE(28);
    if (!r.Has(32, polygons * 4)) RaiseInvalidMetafile();
    std::vector<uint32_t> counts(static_cast<size_t>(polygons));
    uint64_t sum = 0;
    for (size_t i = 0; i < counts.size(); ++i) sum += counts[i] = r.U32LE(32 + 4 * i);
    // Requiring the counts to add up to the total also keeps every subspan below inside points.
    if (sum != total) RaiseInvalidMetafile();
    const std::vector<TPointF> points = ReadPoints(r, 32 + 4 * counts.size(), total, sixteen);
    if (polygon) {
        player_.PolyPolygon(points, counts);
        return;
    }
    size_t start = 0;
    for (uint32_t count : counts) {
        player_.Polyline(std::span(points).subspan(start, count));
        start += count;
    }
}

// Handles with the high bit set name stock objects, numbered by the remaining bits. A handle that
// is out of range, never created or already deleted changes nothing.
void TEmfReader::SelectObject(uint32_t index) {
    if (index & emr::kStockObject) {
        player_.Select(StockObject(index & ~emr::kStockObject));
    } else if (index < objects_.size() && objects_[index]) {
        player_.Select(*objects_[index]);
    }
}

// Handle 0 and handles beyond the header's count are dropped, so a later select of them has no
// effect.
void TEmfReader::SetObject(uint32_t index, const TGdiObject& object) {
    if (index != 0 && index < objects_.size()) objects_[index] = object;
}

// The DIB of a bitmap record whose offBmi, cbBmi, offBits, cbBits fields start at fields.
TDecodedDIB TEmfReader::Dib(const TByteView& r, size_t fields) const {
    const uint32_t offBmi = r.U32LE(fields), cbBmi = r.U32LE(fields + 4);
    const uint32_t offBits = r.U32LE(fields + 8), cbBits = r.U32LE(fields + 12);
    // 12 bytes is the smallest bitmap info header. Both the header block and the pixel block must
    // lie inside the record.
    if (cbBmi < 12 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) RaiseInvalidMetafile();
    return DecodeDIB(r.Bytes(offBmi, cbBmi), r.Bytes(offBits, cbBits));
}

// BitBlt's fixed part ends at 100 with the four DIB fields at 84..100. StretchBlt adds the source
// width and height at 100 and 104. The destination is at 24..40, the raster operation at 40, the
// source origin at 44 and 48, and the usage at 80.
void TEmfReader::Blt(const TByteView& r, bool stretch) {
    if (r.Size() < (stretch ? 108u : 100u)) RaiseInvalidMetafile();
    const TPointF origin{double(r.I32LE(24)), double(r.I32LE(28))};
    const int32_t cx = r.I32LE(32), cy = r.I32LE(36);
    const uint32_t rop = r.U32LE(40);
    if (r.U32LE(88) == 0) {  // no source bitmap: a pattern transfer
        player_.PatBlt(origin, {double(cx), double(cy)}, rop);
        return;
    }
    if (r.U32LE(80) != 0) return;  // DIB_PAL_COLORS: colours index a palette we do not have
    const TDecodedDIB dib = Dib(r, 84);
    // A plain BitBlt copies a source area the size of its destination.
    const int32_t cxSrc = stretch ? r.I32LE(100) : cx, cySrc = stretch ? r.I32LE(104) : cy;
    player_.Bitmap(origin, {double(cx), double(cy)}, dib, r.I32LE(44), r.I32LE(48), cxSrc, cySrc, false, rop);
}

// Destination at 24 and 28, source origin at 32 and 36, source size at 40 and 44, DIB fields at
// 48..64, usage at 64, start scan at 68 and scan count at 72. The destination is drawn at the
// source's size with a plain copy.
void TEmfReader::SetDIBitsToDevice(const TByteView& r) {
    if (r.Size() < 76) RaiseInvalidMetafile();
    if (r.U32LE(64) != 0) return;  // DIB_PAL_COLORS
    const TDecodedDIB dib = Dib(r, 48);
    // Only transfers of the whole DIB at once; banded ones are skipped.
    if (r.U32LE(68) != 0 || int64_t(r.U32LE(72)) != dib.Bitmap->Height()) return;
    const int32_t cx = r.I32LE(40), cy = r.I32LE(44);
    player_.Bitmap({double(r.I32LE(24)), double(r.I32LE(28))}, {double(cx), double(cy)}, dib, r.I32LE(32), r.I32LE(36), cx,
                   cy, true, kRopSrcCopy);
}

// Destination origin at 24 and 28, source rectangle at 32..48, DIB fields at 48..64, usage at 64,
// raster operation at 68 and destination size at 72 and 76. A zero info-block size at 52 means
// there is no bitmap, so only the brush pattern is transferred.
void TEmfReader::StretchDIBits(const TByteView& r) {
    if (r.Size() < 80) RaiseInvalidMetafile();
    if (r.U32LE(64) != 0) return;  // DIB_PAL_COLORS
    const uint32_t rop = r.U32LE(68);
    const TPointF origin{double(r.I32LE(24)), double(r.I32LE(28))};
    const TPointF size{double(r.I32LE(72)), double(r.I32LE(76))};
    if (r.U32LE(52) == 0) {
        player_.PatBlt(origin, size, rop);
        return;
    }
    const TDecodedDIB dib = Dib(r, 48);
    player_.Bitmap(origin, size, dib, r.I32LE(32), r.I32LE(36), r.I32LE(40), r.I32LE(44), true, rop);
}

// The six floats are read in the order eM11, eM12, eM21, eM22, eDx, eDy. Both transform records
// place them at 8, and ModifyWorldTransform puts its mode right after them, at 32.
TXForm ReadXForm(const TByteView& r, size_t offset) {
    return TXForm{r.F32LE(offset), r.F32LE(offset + 4), r.F32LE(offset + 8), r.F32LE(offset + 12), r.F32LE(offset + 16),
                  r.F32LE(offset + 20)};
}

// r is the whole record, type and size included, so every field offset counts from the record's
// start and the fields begin at 8. Unknown types fall to default and draw nothing.
void TEmfReader::Play(const TByteView& r, uint32_t type) {
    switch (type) {
    case emr::Polygon:
    case emr::Polyline:
    case emr::PolylineTo:
    case emr::Polygon16:
    case emr::Polyline16:
    case emr::PolylineTo16: return Poly(r, type);
    case emr::PolyPolygon: return PolyPoly(r, false, true);
    case emr::PolyPolygon16: return PolyPoly(r, true, true);
    case emr::PolyPolyline: return PolyPoly(r, false, false);
    case emr::PolyPolyline16: return PolyPoly(r, true, false);
    case emr::SetWindowExtEx: return player_.SetWindowExt(r.I32LE(8), r.I32LE(12));
    case emr::SetWindowOrgEx: return player_.SetWindowOrg(r.I32LE(8), r.I32LE(12));
    case emr::SetViewportExtEx: return player_.SetViewportExt(r.I32LE(8), r.I32LE(12));
    case emr::SetViewportOrgEx: return player_.SetViewportOrg(r.I32LE(8), r.I32LE(12));
    case emr::ScaleViewportExtEx: return player_.ScaleViewportExt(r.I32LE(8), r.I32LE(12), r.I32LE(16), r.I32LE(20));
    case emr::ScaleWindowExtEx: return player_.ScaleWindowExt(r.I32LE(8), r.I32LE(12), r.I32LE(16), r.I32LE(20));
    case emr::SetMapMode: return player_.SetMapMode(static_cast<int>(r.U32LE(8)));
    case emr::MoveToEx: return player_.MoveTo({double(r.I32LE(8)), double(r.I32LE(12))});
    case emr::LineTo: return player_.LineTo({double(r.I32LE(8)), double(r.I32LE(12))});
    case emr::SaveDC: return player_.SaveDC();
    // The saved-state index is passed on signed, so relative (negative) indexes reach the player
    // as given.
    case emr::RestoreDC: return player_.RestoreDC(r.I32LE(8));
    case emr::SetWorldTransform: return player_.SetWorldTransform(ReadXForm(r, 8));
    case emr::ModifyWorldTransform: return player_.ModifyWorldTransform(ReadXForm(r, 8), r.U32LE(32));
    case emr::SelectObject: return SelectObject(r.U32LE(8));
    case emr::DeleteObject: {
        const uint32_t index = r.U32LE(8);
        if (index < objects_.size()) objects_[index].reset();
        return;
    }
    case emr::CreatePen: {
        // LOGPEN: style, width as a point (x used), colour.
        return SetObject(r.U32LE(8), MakePenObject(r.U32LE(12), r.I32LE(16), r.U32LE(24)));
    }
    case emr::ExtCreatePen: {
        // LOGPENEX: style, width, brush style, colour. Cosmetic pens are one pixel wide.
        const uint32_t style = r.U32LE(28);
        // Only geometric pens (pen type bits 0x00010000) keep the width at 32. Cosmetic ones get
        // width 0.
        const bool geometric = (style & 0x000F0000) == 0x00010000;
        TGdiObject pen = MakePenObject(style, geometric ? r.U32LE(32) : 0, r.U32LE(40));
        if (r.U32LE(36) == 1) pen.Pen.Null = true;  // BS_NULL
        return SetObject(r.U32LE(8), pen);
    }
    case emr::CreateBrushIndirect: return SetObject(r.U32LE(8), MakeBrushObject(r.U32LE(12), r.U32LE(16)));
    case emr::CreateMonoBrush:
    // Pattern brushes are stored as a brush of style 5 with colour 0, so their handles exist and
    // can be selected.
    case emr::CreateDIBPatternBrushPt: return SetObject(r.U32LE(8), MakeBrushObject(5, 0));
    case emr::CreatePalette:
    // Palettes and fonts are not rendered, but an empty object still takes their handle, replacing
    // whatever was stored there before.
    case emr::ExtCreateFontIndirectW: return SetObject(r.U32LE(8), TGdiObject{});
    case emr::Ellipse:
    case emr::Rectangle: {
        const TPointF a{double(r.I32LE(8)), double(r.I32LE(12))}, b{double(r.I32LE(16)), double(r.I32LE(20))};
        if (type == emr::Ellipse) player_.Ellipse(a, b);
        else player_.Rectangle(a, b);
        return;
    }
    case emr::BitBlt: return Blt(r, false);
    case emr::StretchBlt: return Blt(r, true);
    case emr::SetDIBitsToDevice: return SetDIBitsToDevice(r);
    case emr::StretchDIBits: return StretchDIBits(r);
    default: return;
    }
}

// Reads count UTF-16 code units from offset, which the caller has already checked lie inside the
// header.
std::string DescriptionText(const TByteView& header, uint32_t count, uint32_t offset) {
    std::u16string text(count, u'\0');
    for (uint32_t i = 0; i < count; ++i) text[i] = header.U16LE(offset + size_t(i) * 2);
    return Utf16ToUtf8(text);
}

} // namespace

bool IsEmf(std::span<const uint8_t> bytes) {
    const TByteView view = MetafileBytes(bytes);
    // 44 bytes covers both the record type at 0 and the signature at 40.
    return view.Has(0, 44) && view.U32LE(0) == emr::Header && view.U32LE(40) == emr::kSignature;
}

TLoadedMetafile ReadEmf(std::span<const uint8_t> bytes) {
    const TByteView file = MetafileBytes(bytes);
    if (!IsEmf(bytes)) RaiseInvalidMetafile();
    const uint32_t headerSize = file.U32LE(4);
    const uint32_t totalBytes = file.U32LE(48), recordCount = file.U32LE(52);
    // The header size must be a multiple of 4 like every record, and the declared file size must
    // fit both the bytes given and the header. Bytes past totalBytes are ignored.
    if (headerSize < kMinimumHeaderSize || headerSize % 4 || totalBytes > file.Size() || totalBytes < headerSize)
        RaiseInvalidMetafile();
    const TByteView header = file.Sub(0, headerSize);
    const TByteView data = file.Sub(0, totalBytes);

    TLoadedMetafile result;
    const uint32_t descriptionCount = header.U32LE(60), descriptionOffset = header.U32LE(64);
    // The description holds the creator's name, a NUL, the picture's name, and two NULs. For
    // example, "App\0Pic\0\0" gives CreatedBy "App" and Description "Pic". Text with no NUL
    // becomes the creator only.
    if (descriptionCount > 0) {
        if (!header.Has(descriptionOffset, uint64_t(descriptionCount) * 2)) RaiseInvalidMetafile();
        const std::string text = DescriptionText(header, descriptionCount, descriptionOffset);
        const size_t end = text.find('\0');
        result.Content.HasDescription = true;
        result.Content.CreatedBy = text.substr(0, end);
        if (end != std::string::npos) result.Content.Description = std::string(text.c_str() + end + 1);
    }

    // The reference device: its size in pixels and millimetres (micrometres when the header
    // has that extension and no description or pixel format overlaps it).
    const int32_t devW = header.I32LE(72), devH = header.I32LE(76);
    double mmW = header.I32LE(80), mmH = header.I32LE(84);
    if (devW <= 0 || devH <= 0 || mmW <= 0 || mmH <= 0) RaiseInvalidMetafile();
    // The micrometre size at 100..108 counts only when the fixed header reaches 108 and neither
    // the description nor the pixel format starts before then. The writer's 108-byte header with
    // the description at 108 passes.
    uint64_t fixedEnd = headerSize;
    if (descriptionCount > 0) fixedEnd = std::min<uint64_t>(fixedEnd, descriptionOffset);
    if (headerSize >= 100 && header.U32LE(88) > 0) fixedEnd = std::min<uint64_t>(fixedEnd, header.U32LE(92));
    if (fixedEnd >= 108 && header.I32LE(100) > 0 && header.I32LE(104) > 0) {
        mmW = header.I32LE(100) / 1000.0;
        mmH = header.I32LE(104) / 1000.0;
    }
    // For the writer's device, 1920 / 508 gives about 3.78 pixels per millimetre, which is 96 dpi.
    const double pxPerMMX = devW / mmW, pxPerMMY = devH / mmH;

    // The frame (0.01 mm, inclusive) in device pixels, or the bounds when the frame is empty.
    double left = header.I32LE(24) / 100.0 * pxPerMMX, top = header.I32LE(28) / 100.0 * pxPerMMY;
    // The frame is inclusive, hence the + 1. A frame of 0..2539 at 3.78 px/mm gives 25.4 mm, which
    // is 96 device pixels.
    double width = (double(header.I32LE(32)) - header.I32LE(24) + 1) / 100.0 * pxPerMMX;
    double height = (double(header.I32LE(36)) - header.I32LE(28) + 1) / 100.0 * pxPerMMY;
    // An empty or inverted frame falls back to the bounds at 8..24, which are already in device
    // pixels.
    if (header.I32LE(32) <= header.I32LE(24) || header.I32LE(36) <= header.I32LE(28)) {
        left = header.I32LE(8);
        top = header.I32LE(12);
        width = std::max(0.0, double(header.I32LE(16)) - left + 1);
        height = std::max(0.0, double(header.I32LE(20)) - top + 1);
    }
    // The picture's pixels are 96 dpi pixels; the device may have another resolution.
    const auto pixels = [](double devicePixels, double perMM) {
        return static_cast<int>(std::clamp(std::round(devicePixels / perMM * kMetafileDpi / 25.4), 0.0, double(INT32_MAX)));
    };
    result.Width = pixels(width, pxPerMMX);
    result.Height = pixels(height, pxPerMMY);
    // The scale maps device pixels onto the rounded result size. A size of 0 keeps scale 1 instead
    // of dividing by a zero width.
    const double sx = result.Width > 0 ? result.Width / width : 1, sy = result.Height > 0 ? result.Height / height : 1;
    // The transform scales first, then moves the frame's top-left corner to (0, 0).
    const TXForm deviceToFrame{sx, 0, 0, sy, -left * sx, -top * sy};

    TEmfReader reader(data, header.U16LE(56), deviceToFrame, (pxPerMMX + pxPerMMY) / 2);
    size_t offset = headerSize;
    // The header counts as the first record toward the header's record count.
    uint64_t records = 1;
    bool ended = false;
    while (!ended && offset < totalBytes) {
        const uint32_t type = data.U32LE(offset), size = data.U32LE(offset + 4);
        // The size check is written as a subtraction so offset + size cannot overflow. Having more
        // records than declared is caught as soon as the extra record is reached.
        if (size < 8 || size % 4 || size > totalBytes - offset || ++records > recordCount) RaiseInvalidMetafile();
        reader.Play(data.Sub(offset, size), type);
        ended = type == emr::Eof;
        offset += size;
    }
    // Play stops at the end-of-file record, and any bytes after it are ignored. The file must
    // contain that record, and its record count must match the header exactly.
    if (!ended || records != recordCount) RaiseInvalidMetafile();
    result.Content.Ops = std::move(reader.Ops());
    return result;
}

} // namespace vermaline
