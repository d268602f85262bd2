// Writes a Windows metafile with the Aldus placeable header, so that readers know its size:
// bounding box (0, 0)-(width, height) at 96 units per inch, the window set to the same box,
// then pens and brushes as the operations need them and one record per operation.
#include <algorithm>
#include <optional>

#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "platform/metafile/metafile_bytes.h"
#include "platform/metafile/metafile_dib.h"
#include "platform/metafile/metafile_player.h"
#include "readers/metafile/wmf_format.h"

namespace vermaline {

namespace {

// A clear pen or brush becomes the null style, and every other style becomes solid.
constexpr uint16_t kPenSolid = 0, kPenNull = 5;
constexpr uint16_t kBrushSolid = 0, kBrushNull = 1;

// A match means the selected pen can draw the operation, so UsePen writes no record.
bool SamePen(const TPen& a, const TPen& b) { return a.Style == b.Style && a.Color == b.Color && a.Width == b.Width; }
bool SameBrush(const TBrush& a, const TBrush& b) { return a.Style == b.Style && a.Color == b.Color; }

// Builds the file in out_ and copies it out at the end, because three header fields are known only
// after all records are written. It also tracks the object table and the selected pen and brush.
class TWmfWriter {
public:
    TWmfWriter(const TMetafileContent& content, int width, int height)
        : content_(content), width_(width), height_(height) {}

    void Write(TStream& stream) {
        // Both extents go into 16-bit fields, so a larger image is refused before anything is
        // written.
        if (width_ > INT16_MAX || height_ > INT16_MAX) TooLarge();
        WritePlaceableHeader();
        out_.U16LE(1);       // in memory
        out_.U16LE(9);       // header words
        out_.U16LE(0x0300);  // version
        out_.U32LE(0);       // size in words, patched
        out_.U16LE(0);       // objects, patched
        out_.U32LE(0);       // largest record in words, patched
        out_.U16LE(0);
        // With the window equal to the image box, a player scales each axis to its viewport
        // separately. Record parameters are stored last first, so the extent goes height then
        // width.
        Record(meta::SetMapMode, {kMapModeAnisotropic});
        Record(meta::SetWindowOrg, {0, 0});
        Record(meta::SetWindowExt, {static_cast<int16_t>(height_), static_cast<int16_t>(width_)});
        for (const TMetafileOp& op : content_.Ops) WriteOp(op);
        Record(meta::Eof, {});
        // Offsets count from the standard header: size at 6, objects at 10, largest record at 12.
        // With no operations the body is 18 + 8 + 10 + 10 + 6 = 52 bytes, so 26 words.
        const size_t header = meta::kPlaceableSize;
        out_.PatchU32LE(header + 6, static_cast<uint32_t>((out_.Size() - header) / 2));
        // Slots are reused and never removed, so this is the most objects alive at once.
        out_.PatchU16LE(header + 10, static_cast<uint16_t>(slots_.size()));
        out_.PatchU32LE(header + 12, largestRecord_);
        out_.WriteTo(stream);
    }

private:
    [[noreturn]] void TooLarge() const { throw EInvalidGraphic(Format(messages::kWmfTooLarge, width_, height_)); }

    // Rounds first and then range-checks, so an out-of-range value throws instead of wrapping.
    int16_t Coordinate(double value) const {
        const int32_t v = RoundCoordinate(value);
        if (v < INT16_MIN || v > INT16_MAX) TooLarge();
        return static_cast<int16_t>(v);
    }

    // The ten words are the key, a zero handle, the box (0, 0)-(width, height), units per inch and
    // a zero reserved double word. Their XOR follows as the checksum.
    void WritePlaceableHeader() {
        const uint16_t words[10] = {uint16_t(meta::kPlaceableKey & 0xFFFF), uint16_t(meta::kPlaceableKey >> 16), 0, 0, 0,
                                    uint16_t(width_), uint16_t(height_), kMetafileDpi, 0, 0};
        uint16_t checksum = 0;
        for (uint16_t w : words) {
            out_.U16LE(w);
            checksum ^= w;
        }
        out_.U16LE(checksum);
    }

    // A record is a 32-bit size in words, the function word and the parameters. Begin writes size
    // 0 and returns the start for End to patch, so every Begin needs one End.
    size_t Begin(uint16_t function) {
        const size_t start = out_.Size();
        out_.U32LE(0);
        out_.U16LE(function);
        return start;
    }
    void End(size_t start) {
        // The size includes the size and function fields: SelectObject with one parameter is 8
        // bytes, 4 words.
        const uint64_t words = (out_.Size() - start) / 2;
        if (words > UINT32_MAX) TooLarge();
        out_.PatchU32LE(start, static_cast<uint32_t>(words));
        largestRecord_ = std::max(largestRecord_, static_cast<uint32_t>(words));
    }
    void Record(uint16_t function, std::initializer_list<int16_t> parameters) {
        const size_t r = Begin(function);
        for (int16_t p : parameters) out_.I16LE(p);
        End(r);
    }

    // New objects take the lowest free slot of the object table, as the player expects.
    uint16_t CreateSlot() {
        // With {used, free, used} this gives 1; {used, used} has no free slot, so it grows and
        // gives 2.
        auto it = std::find(slots_.begin(), slots_.end(), false);
        if (it == slots_.end()) it = slots_.insert(slots_.end(), true);
        *it = true;
        return static_cast<uint16_t>(it - slots_.begin());
    }
    // A WMF cannot select a stock object, so the new object is selected before the old one is deleted.
    void Replace(std::optional<uint16_t>& slot, uint16_t created) {
        // The new object has its slot before the old one is freed. With the pen in 0 and the brush
        // in 1, a new pen takes 2 and then 0 becomes free, so the table reaches 3.
        Record(meta::SelectObject, {static_cast<int16_t>(created)});
        if (slot) {
            Record(meta::DeleteObject, {static_cast<int16_t>(*slot)});
            slots_[*slot] = false;
        }
        slot = created;
    }

    void UsePen(const TPen& pen) {
        if (pen_ && SamePen(*pen_, pen)) return;
        pen_ = pen;
        const uint16_t slot = CreateSlot();
        const size_t r = Begin(meta::CreatePenIndirect);
        out_.U16LE(pen.Style == TPenStyle::psClear ? kPenNull : kPenSolid);
        // The width is the x of a point whose y is the 0 below; negatives become 0 and larger
        // widths become INT16_MAX.
        out_.I16LE(static_cast<int16_t>(std::clamp(pen.Width, 0, int(INT16_MAX))));
        out_.I16LE(0);
        out_.U32LE(ColorToRGB(pen.Color) & 0xFFFFFF);
        End(r);
        Replace(penSlot_, slot);
    }

    void UseBrush(const TBrush& brush) {
        if (brush_ && SameBrush(*brush_, brush)) return;
        brush_ = brush;
        const uint16_t slot = CreateSlot();
        const size_t r = Begin(meta::CreateBrushIndirect);
        out_.U16LE(brush.Style == TBrushStyle::bsClear ? kBrushNull : kBrushSolid);
        out_.U32LE(ColorToRGB(brush.Color) & 0xFFFFFF);
        out_.U16LE(0);
        End(r);
        Replace(brushSlot_, slot);
    }

    void Points(std::span<const TPointF> points) {
        for (const TPointF& p : points) {
            out_.I16LE(Coordinate(p.X));
            out_.I16LE(Coordinate(p.Y));
        }
    }

    // More than 32767 points or polygons makes the export fail, though the field is unsigned.
    uint16_t Count(size_t count) const {
        if (count > size_t(INT16_MAX)) TooLarge();
        return static_cast<uint16_t>(count);
    }

    void WriteOp(const TMetafileOp& op) {
        const bool box = op.Kind == TMetafileOpKind::mkFillRect || op.Kind == TMetafileOpKind::mkRectangle ||
                         op.Kind == TMetafileOpKind::mkEllipse || op.Kind == TMetafileOpKind::mkBitmap;
        // Boxes take their first point as top left and their second as bottom right; with fewer
        // than two points the operation is dropped.
        if (box && op.Points.size() < 2) return;
        switch (op.Kind) {
        case TMetafileOpKind::mkFillRect: {
            // A clear fill paints nothing, so nothing is written. PatBlt uses only the brush, so
            // no pen is selected.
            if (op.Brush.Style == TBrushStyle::bsClear) return;
            UseBrush(op.Brush);
            const int16_t left = Coordinate(op.Points[0].X), top = Coordinate(op.Points[0].Y);
            const int16_t right = Coordinate(op.Points[1].X), bottom = Coordinate(op.Points[1].Y);
            const size_t r = Begin(meta::PatBlt);
            out_.U32LE(kRopPatCopy);
            // The order is height, width, top, left: left 10, top 5, right 50, bottom 25 gives 20,
            // 40, 5, 10. The differences are checked again because two 16-bit corners can lie more
            // than 32767 apart.
            for (int v : {bottom - top, right - left, int(top), int(left)}) out_.I16LE(Coordinate(v));
            End(r);
            return;
        }
        case TMetafileOpKind::mkRectangle:
        case TMetafileOpKind::mkEllipse:
            UsePen(op.Pen);
            UseBrush(op.Brush);
            Record(op.Kind == TMetafileOpKind::mkEllipse ? meta::Ellipse : meta::Rectangle,
                   {Coordinate(op.Points[1].Y), Coordinate(op.Points[1].X), Coordinate(op.Points[0].Y),
                    Coordinate(op.Points[0].X)});
            return;
        case TMetafileOpKind::mkPolygon:
        case TMetafileOpKind::mkPolyline: {
            UsePen(op.Pen);
            if (op.Kind == TMetafileOpKind::mkPolygon) UseBrush(op.Brush);
            const size_t r = Begin(op.Kind == TMetafileOpKind::mkPolygon ? meta::Polygon : meta::Polyline);
            out_.U16LE(Count(op.Points.size()));
            Points(op.Points);
            End(r);
            return;
        }
        case TMetafileOpKind::mkPolyPolygon: {
            UsePen(op.Pen);
            UseBrush(op.Brush);
            const size_t r = Begin(meta::PolyPolygon);
            // Polygon count, then each polygon's point count, then all points in one run.
            out_.U16LE(Count(op.Counts.size()));
            for (uint32_t count : op.Counts) out_.U16LE(Count(count));
            Points(op.Points);
            End(r);
            return;
        }
        case TMetafileOpKind::mkBitmap: return StretchDIB(op);
        }
    }

    void StretchDIB(const TMetafileOp& op) {
        // Without pixels there is no record; the bitmap's own size must fit the 16-bit source
        // fields.
        if (!op.Bitmap || op.Bitmap->Empty()) return;
        if (op.Bitmap->Width() > INT16_MAX || op.Bitmap->Height() > INT16_MAX) TooLarge();
        const TDIBLayout dib = DIBLayout(*op.Bitmap);
        const int16_t left = Coordinate(op.Points[0].X), top = Coordinate(op.Points[0].Y);
        const int16_t right = Coordinate(op.Points[1].X), bottom = Coordinate(op.Points[1].Y);
        const size_t r = Begin(meta::StretchDIB);
        out_.U32LE(op.RasterOp);
        out_.U16LE(0);  // DIB_RGB_COLORS
        // Source height, width and origin (0, 0), then destination height, width, top and left:
        // the whole bitmap is stretched into the box.
        out_.I16LE(static_cast<int16_t>(op.Bitmap->Height()));
        out_.I16LE(static_cast<int16_t>(op.Bitmap->Width()));
        out_.I16LE(0);  // the whole bitmap
        out_.I16LE(0);
        out_.I16LE(Coordinate(bottom - top));
        out_.I16LE(Coordinate(right - left));
        out_.I16LE(top);
        out_.I16LE(left);
        // The bitmap info and all rows sit in this one record, so the record size and the
        // largest-record field grow with the bitmap.
        out_.Append(dib.Info);
        out_.DIBRows(*op.Bitmap, dib);
        End(r);
    }

    // The content must outlive the writer, as it does for the temporary in WriteWmf.
    const TMetafileContent& content_;
    int width_;
    int height_;
    TMetafileBytesWriter out_;
    uint32_t largestRecord_ = 0;
    std::vector<bool> slots_;
    // The last pen and brush written; empty at first, so the first use always creates an object.
    std::optional<TPen> pen_;
    std::optional<TBrush> brush_;
    // Empty until the first object, so the first Replace deletes nothing.
    std::optional<uint16_t> penSlot_;
    std::optional<uint16_t> brushSlot_;
};

} // namespace

void WriteWmf(const TMetafileContent& content, int width, int height, TStream& stream) {
    TWmfWriter(content, width, height).Write(stream);
}

} // namespace vermaline
