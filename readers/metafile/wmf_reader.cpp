// Reads a Windows metafile, with or without the Aldus placeable header: checks the header and
// every record's size against the data, then plays the drawing records through a metafile
// player. The placeable header's box is mapped onto the picture, as a program playing the file
// would set its window and viewport; records that draw nothing we render are skipped by size.
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/image/bitmap.h"
#include "platform/metafile/metafile_bytes.h"
#include "platform/metafile/metafile_player.h"
#include "readers/metafile/wmf_format.h"

namespace vermaline {

namespace {

constexpr double kPixelsPerMM = kMetafileDpi / 25.4;

// Reads x then y, each a signed 16-bit value.
TPointF PointAt(const TByteView& r, size_t offset) { return {double(r.I16LE(offset)), double(r.I16LE(offset + 2))}; }
// Most records store y before x.
TPointF YX(const TByteView& r, size_t offset) { return {double(r.I16LE(offset + 2)), double(r.I16LE(offset))}; }

// Holds the object table sized by the header's object count, in which an empty slot is free, and
// feeds decoded records to the player that builds the operations.
class TWmfReader {
public:
    TWmfReader(size_t objects, const TXForm& deviceToFrame, int mapMode)
        : objects_(objects), player_(deviceToFrame, kPixelsPerMM, mapMode) {}

    TMetafilePlayer& Player() { return player_; }
    void Play(const TByteView& r, uint16_t function);

private:
    std::vector<TPointF> Points(const TByteView& r, size_t offset, uint64_t count) const;
    void Create(const TGdiObject& object);
    void PolyPolygon(const TByteView& r);
    void DibTransfer(const TByteView& r, uint16_t function);

    std::vector<std::optional<TGdiObject>> objects_;
    TMetafilePlayer player_;
};

std::vector<TPointF> TWmfReader::Points(const TByteView& r, size_t offset, uint64_t count) const {
    // The size check comes before allocating, so a large count in a short record raises instead of
    // allocating for points that are not there.
    if (!r.Has(offset, count * 4)) RaiseInvalidMetafile();
    std::vector<TPointF> points(static_cast<size_t>(count));
    for (size_t i = 0; i < points.size(); ++i) points[i] = PointAt(r, offset + 4 * i);
    return points;
}

// A new object takes the lowest free slot; when the table is full the object is not created.
void TWmfReader::Create(const TGdiObject& object) {
    // Index order matters: SelectObject and DeleteObject refer to objects by slot, so every
    // creation record, even of an object we ignore, must fill the same slot.
    const auto free = std::find_if(objects_.begin(), objects_.end(), [](const auto& o) { return !o.has_value(); });
    if (free != objects_.end()) *free = object;
}

void TWmfReader::PolyPolygon(const TByteView& r) {
    // Layout: polygon count at 6, one 16-bit point count per polygon from 8, then all points. For
    // counts 4 and 3 the points start at 12 and take 7 * 4 = 28 bytes.
    const size_t polygons = r.U16LE(6);
    std::vector<uint32_t> counts(polygons);
    uint64_t total = 0;
    for (size_t i = 0; i < polygons; ++i) total += counts[i] = r.U16LE(8 + 2 * i);
    player_.PolyPolygon(Points(r, 8 + 2 * polygons, total), counts);
}

void TWmfReader::DibTransfer(const TByteView& r, uint16_t function) {
    // SetDIBToDev has no raster operation field and is always a source copy.
    const uint32_t rop = function == meta::SetDIBToDev ? kRopSrcCopy : r.U32LE(6);
    // The high byte of the function is the record's parameter word count without a bitmap: 0x0940
    // gives 2 * (9 + 3) = 24 bytes and 0x0B41 gives 2 * (11 + 3) = 28. A blt record of exactly
    // that size carries no DIB.
    const size_t noBitmapSize = 2 * ((function >> 8) + 3u);
    if ((function == meta::DIBBitBlt || function == meta::DIBStretchBlt) && r.Size() == noBitmapSize) {
        // No DIB: the transfer reads the destination itself; only operations without a source draw.
        const size_t at = function == meta::DIBBitBlt ? 16 : 20;
        const TPointF size = YX(r, at);
        player_.PatBlt(YX(r, at + 4), size, rop);
        return;
    }
    switch (function) {
    case meta::StretchDIB: {
        // Only a colour usage of 0 is played; any other value is skipped.
        if (r.U16LE(10) != 0) return;  // DIB_PAL_COLORS: colours index a palette we do not have
        const TDecodedDIB dib = DecodePackedDIB(r.Bytes(28, r.Size() - 28));
        // Fields are stored last argument first, so higher offsets come first in the call:
        // destination position at 24, destination size at 20, then the source fields from 18 down
        // to 12.
        player_.Bitmap(YX(r, 24), YX(r, 20), dib, r.I16LE(18), r.I16LE(16), r.I16LE(14), r.I16LE(12), true, rop);
        return;
    }
    case meta::DIBStretchBlt: {
        const TDecodedDIB dib = DecodePackedDIB(r.Bytes(26, r.Size() - 26));
        player_.Bitmap(YX(r, 22), YX(r, 18), dib, r.I16LE(16), r.I16LE(14), r.I16LE(12), r.I16LE(10), false, rop);
        return;
    }
    case meta::DIBBitBlt: {
        const TDecodedDIB dib = DecodePackedDIB(r.Bytes(22, r.Size() - 22));
        const TPointF size = YX(r, 14);
        // DIBBitBlt has no source size, so the destination size is used as the source width and
        // height.
        player_.Bitmap(YX(r, 18), size, dib, r.I16LE(12), r.I16LE(10), int64_t(size.X), int64_t(size.Y), false, rop);
        return;
    }
    case meta::SetDIBToDev: {
        if (r.U16LE(6) != 0) return;  // DIB_PAL_COLORS
        const TDecodedDIB dib = DecodePackedDIB(r.Bytes(24, r.Size() - 24));
        // Only transfers of the whole DIB at once; banded ones are skipped.
        if (r.U16LE(10) != 0 || int64_t(r.U16LE(8)) != dib.Bitmap->Height()) return;
        const TPointF size = YX(r, 16);
        player_.Bitmap(YX(r, 20), size, dib, r.I16LE(14), r.I16LE(12), int64_t(size.X), int64_t(size.Y), true, rop);
        return;
    }
    default: return;
    }
}

void TWmfReader::Play(const TByteView& r, uint16_t function) {
    switch (function) {
    case meta::SetMapMode: return player_.SetMapMode(r.U16LE(6));
    // Coordinate pairs are stored y first, hence YX.
    case meta::SetWindowOrg: return player_.SetWindowOrg(YX(r, 6).X, YX(r, 6).Y);
    case meta::SetWindowExt: return player_.SetWindowExt(YX(r, 6).X, YX(r, 6).Y);
    case meta::SetViewportOrg: return player_.SetViewportOrg(YX(r, 6).X, YX(r, 6).Y);
    case meta::SetViewportExt: return player_.SetViewportExt(YX(r, 6).X, YX(r, 6).Y);
    case meta::OffsetWindowOrg: return player_.OffsetWindowOrg(YX(r, 6).X, YX(r, 6).Y);
    case meta::OffsetViewportOrg: return player_.OffsetViewportOrg(YX(r, 6).X, YX(r, 6).Y);
    case meta::ScaleWindowExt:
        // Stored in reverse order, so the argument order runs from offset 12 down to 6.
        return player_.ScaleWindowExt(r.I16LE(12), r.I16LE(10), r.I16LE(8), r.I16LE(6));
    case meta::ScaleViewportExt:
        return player_.ScaleViewportExt(r.I16LE(12), r.I16LE(10), r.I16LE(8), r.I16LE(6));
    case meta::SaveDC: return player_.SaveDC();
    case meta::RestoreDC: return player_.RestoreDC(r.I16LE(6));
    // Style at 6, width at 8 (only the x part), colour at 12.
    case meta::CreatePenIndirect: return Create(MakePenObject(r.U16LE(6), r.I16LE(8), r.U32LE(12)));
    case meta::CreateBrushIndirect: return Create(MakeBrushObject(r.U16LE(6), r.U32LE(8)));
    case meta::CreatePatternBrush:
    // The pattern data is not read: both records create a brush from fixed arguments.
    case meta::DIBCreatePatternBrush: return Create(MakeBrushObject(5, 0));
    case meta::CreateFontIndirect:
    case meta::CreatePalette:
    // Fonts, palettes and regions take a slot as an empty object, so that the indexes of later
    // objects line up.
    case meta::CreateRegion: return Create(TGdiObject{});
    case meta::SelectObject: {
        const size_t index = r.U16LE(6);
        // An out-of-range or deleted index is ignored rather than raising.
        if (index < objects_.size() && objects_[index]) player_.Select(*objects_[index]);
        return;
    }
    case meta::DeleteObject: {
        const size_t index = r.U16LE(6);
        if (index < objects_.size()) objects_[index].reset();
        return;
    }
    case meta::Rectangle:
    case meta::Ellipse: {
        // Stored as bottom, right, top, left from offset 6 upwards.
        const TPointF rightBottom = YX(r, 6), leftTop = YX(r, 10);
        if (function == meta::Ellipse) player_.Ellipse(leftTop, rightBottom);
        else player_.Rectangle(leftTop, rightBottom);
        return;
    }
    case meta::Polygon:
    case meta::Polyline: {
        const int16_t count = r.I16LE(6);
        // A negative count cannot be a point count and raises.
        if (count < 0) RaiseInvalidMetafile();
        const std::vector<TPointF> points = Points(r, 8, uint64_t(count));
        if (function == meta::Polygon) player_.Polygon(points);
        else player_.Polyline(points);
        return;
    }
    case meta::PolyPolygon: return PolyPolygon(r);
    case meta::MoveTo: return player_.MoveTo(YX(r, 6));
    case meta::LineTo: return player_.LineTo(YX(r, 6));
    // Raster operation at 6, size at 10, position at 14.
    case meta::PatBlt: return player_.PatBlt(YX(r, 14), YX(r, 10), r.U32LE(6));
    case meta::StretchDIB:
    case meta::DIBStretchBlt:
    case meta::DIBBitBlt:
    case meta::SetDIBToDev: return DibTransfer(r, function);
    default: return;
    }
}

struct TWmfLayout {
    size_t Start = 0;   // offset of the WMF header
    size_t Size = 0;    // bytes of the header and records
    size_t Objects = 0;
};

TWmfLayout CheckHeader(const TByteView& file, size_t start) {
    const uint16_t type = file.U16LE(start), headerWords = file.U16LE(start + 2), version = file.U16LE(start + 4);
    // Accepts file types 1 and 2, a header of exactly 9 words, and versions 0x0100 and 0x0300.
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        RaiseInvalidMetafile();
    // The total size is stored in 16-bit words; doubled, it must cover at least the header and
    // stay within the file. The object count follows at offset 10.
    const uint64_t size = uint64_t(file.U32LE(start + 6)) * 2;
    if (size < meta::kHeaderSize || !file.Has(start, size)) RaiseInvalidMetafile();
    return {start, static_cast<size_t>(size), file.U16LE(start + 10)};
}

// Calls visit(record, function) for every record up to the end-of-file record, checking sizes.
template <typename Visit>
void WalkRecords(const TByteView& data, Visit&& visit) {
    size_t offset = meta::kHeaderSize;
    while (offset < data.Size()) {
        // Each record's size field is in words. Under 6 bytes there is no room for the size and
        // function fields, which also guarantees the loop advances. Data that ends without an
        // end-of-file record is accepted.
        const uint64_t size = uint64_t(data.U32LE(offset)) * 2;
        const uint16_t function = data.U16LE(offset + 4);
        if (size < 6 || size > data.Size() - offset) RaiseInvalidMetafile();
        if (function == meta::Eof) return;
        visit(data.Sub(offset, size), function);
        offset += static_cast<size_t>(size);
    }
}

} // namespace

bool IsWmf(std::span<const uint8_t> bytes) {
    const TByteView view = MetafileBytes(bytes);
    // The placeable key alone counts as a match; ReadWmf checks the WMF header behind it.
    if (view.Has(0, 4) && view.U32LE(0) == meta::kPlaceableKey) return true;
    return view.Has(0, meta::kHeaderSize) && (view.U16LE(0) == 1 || view.U16LE(0) == 2) && view.U16LE(2) == 9 &&
           (view.U16LE(4) == 0x0100 || view.U16LE(4) == 0x0300);
}

TLoadedMetafile ReadWmf(std::span<const uint8_t> bytes) {
    const TByteView file = MetafileBytes(bytes);
    TLoadedMetafile result;
    const bool placeable = file.Has(0, 4) && file.U32LE(0) == meta::kPlaceableKey;
    // With a placeable header, the WMF header starts right after its 22 bytes.
    const TWmfLayout layout = CheckHeader(file, placeable ? meta::kPlaceableSize : 0);
    const TByteView data = file.Sub(layout.Start, layout.Size);

    // The picture's box in logical units and how many of them make an inch: the placeable
    // header's, else the first window the records set, in pixels.
    std::optional<TPointF> origin, extent;
    double unitsPerInch = kMetafileDpi;
    if (placeable) {
        const int16_t left = file.I16LE(6), top = file.I16LE(8), right = file.I16LE(10), bottom = file.I16LE(12);
        unitsPerInch = file.U16LE(14);
        // Zero would be a divisor when converting the box to pixels, so it raises.
        if (unitsPerInch == 0) RaiseInvalidMetafile();
        // A box with zero width or height is ignored, and the size then comes from the records.
        if (left != right && top != bottom) {
            origin = TPointF{double(std::min(left, right)), double(std::min(top, bottom))};
            // The box may be stored either way round: left 100, right -100 gives origin x -100 and
            // extent 200.
            extent = TPointF{std::abs(double(right) - left), std::abs(double(bottom) - top)};
        }
    }
    if (!extent) {
        // A first pass takes the first window origin and the first window extent with both values
        // non-zero; units then count as pixels, since such files carry no inch size.
        WalkRecords(data, [&](const TByteView& r, uint16_t function) {
            if (function == meta::SetWindowOrg && !origin) origin = YX(r, 6);
            if (function == meta::SetWindowExt && !extent && r.I16LE(6) != 0 && r.I16LE(8) != 0) extent = YX(r, 6);
        });
        if (!origin) origin = TPointF{0, 0};
        unitsPerInch = kMetafileDpi;
    }

    const auto pixels = [&](double units) {
        // E.g. a box 2880 units wide at 1440 units per inch gives 2880 * 96 / 1440 = 192 pixels
        // wide on the 96 dpi reference.
        return static_cast<int>(std::lround(std::abs(units) * kMetafileDpi / unitsPerInch));
    };
    // With a box, the anisotropic mode maps that box onto the picture; without one, the text mode
    // plays one unit as one pixel, though the records may still change it.
    TWmfReader reader(layout.Objects, TXForm{}, extent ? kMapModeAnisotropic : kMapModeText);
    if (extent) {
        result.Width = pixels(extent->X);
        result.Height = pixels(extent->Y);
        reader.Player().SetWindowOrg(origin->X, origin->Y);
        reader.Player().SetWindowExt(extent->X, extent->Y);
        // At least one pixel, so that a box that rounds to zero still gives the player a non-zero
        // viewport.
        reader.Player().SetViewportExt(std::max(result.Width, 1), std::max(result.Height, 1));
    }
    WalkRecords(data, [&](const TByteView& r, uint16_t function) { reader.Play(r, function); });
    result.Content.Ops = std::move(reader.Player().Ops());
    if (!extent) {
        // No box at all: the picture is what the records draw, at one pixel per unit.
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        bool any = false;
        for (const TMetafileOp& op : result.Content.Ops)
            for (const TPointF& p : op.Points) {
                minX = any ? std::min(minX, p.X) : p.X;
                minY = any ? std::min(minY, p.Y) : p.Y;
                maxX = any ? std::max(maxX, p.X) : p.X;
                maxY = any ? std::max(maxY, p.Y) : p.Y;
                any = true;
            }
        for (TMetafileOp& op : result.Content.Ops)
            for (TPointF& p : op.Points) p = {p.X - minX, p.Y - minY};
        // Clamped before the int conversion, so a huge spread does not overflow.
        result.Width = static_cast<int>(std::min(std::ceil(maxX - minX), double(INT32_MAX)));
        result.Height = static_cast<int>(std::min(std::ceil(maxY - minY), double(INT32_MAX)));
    }
    return result;
}

} // namespace vermaline
