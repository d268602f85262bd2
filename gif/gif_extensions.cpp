/*
 * Reads and writes a frame's extension blocks and chooses the class that handles each one. A
 * static registry pairs label bytes with TGIFExtensionClass descriptors. FindExtension looks a
 * label up, newest entry first, then lets each class's FindSubExtension hand over to a more
 * specific class. The base LoadFromStream and SaveToStream handle the introducer and label, and
 * each subclass then handles its own body: the graphic control record, the plain-text grid with
 * its text sub-blocks, or only comment sub-blocks. A graphic control extension keeps its frame's
 * control-extension link and transparent flag in step with itself.
 */
#include "gif/gif_extensions.h"

#include "platform/system/stream.h"
#include <array>

#include "platform/system/stream_bytes.h"
#include "gif/gif_application_extensions.h"
#include "gif/gif_color_map.h"
#include "gif/gif_messages.h"
#include "gif/gif_stream_io.h"
#include "gif/gif_sub_image.h"

namespace vermaline {

namespace {

// One registry row. The vector's order matters because lookups run from the back, so later rows
// shadow earlier ones with the same label.
struct TExtensionEntry {
    const TGIFExtensionClass* Class;
    uint8_t Label;
};

// Created on first use with the standard labels; later registrations of a label win.
std::vector<TExtensionEntry>& ExtensionRegistry() {
    // A function-local static, so the built-in rows are created once on first use, whichever of
    // RegisterExtension or FindExtension runs first.
    static std::vector<TExtensionEntry> registry = {
        {&TGIFTextExtension::Class(), bsPlainTextExtension},
        {&TGIFGraphicControlExtension::Class(), bsGraphicControlExtension},
        {&TGIFCommentExtension::Class(), bsCommentExtension},
        {&TGIFApplicationExtension::Class(), bsApplicationExtension},
    };
    return registry;
}

// Matches the Create pointer of TGIFExtensionClass, so each class descriptor can build its own
// subclass for a frame.
template <typename T>
std::unique_ptr<TGIFExtension> Make(TGIFSubImage& frame) {
    return std::make_unique<T>(frame);
}

} // namespace

// ---- Base ------------------------------------------------------------------------------------

TGIFExtension::TGIFExtension(TGIFSubImage& frame) : TGIFItem(frame.OwnerImage()), frame_(frame) {}

// Consumes exactly two bytes. The subclass body starts right after them.
void TGIFExtension::LoadFromStream(TStream& stream) {
    uint8_t head[2];
    ReadExact(stream, head, 2);
    // The first check catches a stream that is not at an extension at all. The second catches a
    // label that belongs to a different subclass than the one loading.
    if (head[0] != bsExtensionIntroducer) RaiseGifError(sBadExtensionLabel);
    if (head[1] != GetExtensionType()) RaiseGifError(sBadExtensionInstance);
}

void TGIFExtension::SaveToStream(TStream& stream) {
    WriteByteTo(stream, bsExtensionIntroducer);
    WriteByteTo(stream, GetExtensionType());
}

// Appends and never replaces. A later registration of an existing label, including a built-in one,
// wins because FindExtension searches in reverse, while the older row stays in the list.
void TGIFExtension::RegisterExtension(uint8_t label, const TGIFExtensionClass& cls) {
    ExtensionRegistry().push_back({&cls, label});
}

// Returning the class itself is the signal that makes FindExtension's hand-over loop stop.
const TGIFExtensionClass* TGIFExtension::SameClass(const TGIFExtensionClass& self, TStream&) { return &self; }

const TGIFExtensionClass* TGIFExtension::FindExtension(TStream& stream) {
    TStreamPositionGuard restore(stream);
    // An empty optional means the stream had no byte left, and the result is then no class.
    const std::optional<uint8_t> label = ReadByteFrom(stream);
    if (!label) return nullptr;
    const TGIFExtensionClass* cls = nullptr;
    const auto& registry = ExtensionRegistry();
    // Reverse order gives the most recent registration of a label priority over earlier ones.
    for (auto it = registry.rbegin(); it != registry.rend(); ++it)
        if (it->Label == *label) {
            cls = it->Class;
            break;
        }
    // FindSubExtension implementations may read ahead. Each call therefore starts from this saved
    // spot just after the label.
    const int64_t afterLabel = stream.Position();
    while (cls) {
        stream.SetPosition(afterLabel);
        const TGIFExtensionClass* sub = cls->FindSubExtension(*cls, stream);
        // A null answer stops the loop but keeps the class found so far. An answer equal to the
        // current class also ends the hand-over.
        if (sub == cls || !sub) break;
        cls = sub;
    }
    return cls;
}

// ---- Graphic control -------------------------------------------------------------------------

const TGIFExtensionClass& TGIFGraphicControlExtension::Class() {
    // Built once. Its address identifies the class in the registry.
    static const TGIFExtensionClass cls{"TGIFGraphicControlExtension", Make<TGIFGraphicControlExtension>, SameClass};
    return cls;
}

// Only the first graphic control extension made for a frame becomes that frame's control
// extension. Later ones leave the link alone.
TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage& frame) : TGIFExtension(frame) {
    if (!frame.ControlExtension()) frame.SetControlExtension(this);
}

// The frame's transparent flag is cleared whenever this extension is transparent, even if another
// extension is linked. The link itself is reset only when it points here.
TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
    if (GetTransparent()) OwnerFrame().SetTransparentFlag(false);
    if (OwnerFrame().ControlExtension() == this) OwnerFrame().SetControlExtension(nullptr);
}

// The body is read with a plain Read, not ReadExact, so a short stream yields a warning instead of
// a read failure.
void TGIFGraphicControlExtension::LoadFromStream(TStream& stream) {
    TGIFExtension::LoadFromStream(stream);
    std::array<uint8_t, kGCERecSize> bytes{};
    const int64_t got = stream.Read(bytes.data(), kGCERecSize);
    const TByteView view(bytes, GIFTruncation());
    // The array is zero-initialised, so after a short read the missing fields come out as 0. The
    // delay is the little-endian word at offsets 2 and 3.
    rec_ = {bytes[0], bytes[1], view.U16LE(2), bytes[4], bytes[5]};
    if (got < static_cast<int64_t>(kGCERecSize)) {
        Warning(TGIFSeverity::gsWarning, sOutOfData);
        return;
    }
    // Reached only after a full read. A set transparent bit marks the frame transparent; a clear
    // bit leaves the frame's flag as it was.
    if (GetTransparent()) OwnerFrame().SetTransparentFlag(true);
}

// Writes the record in the same layout LoadFromStream reads: size, packed byte, little-endian
// delay, transparent index and terminator, in a single WriteBuffer.
void TGIFGraphicControlExtension::SaveToStream(TStream& stream) {
    TGIFExtension::SaveToStream(stream);
    TByteWriter bytes;
    bytes.U8(rec_.BlockSize);
    bytes.U8(rec_.PackedFields);
    bytes.U16LE(rec_.DelayTime);
    bytes.U8(rec_.TransparentColorIndex);
    bytes.U8(rec_.Terminator);
    stream.WriteBuffer(bytes.Bytes().data(), static_cast<int64_t>(bytes.Size()));
}

// Bit 0 of the packed byte is the transparent flag, and the frame's own flag is updated together
// with it.
void TGIFGraphicControlExtension::SetTransparent(bool value) {
    rec_.PackedFields = static_cast<uint8_t>(value ? rec_.PackedFields | 0x01 : rec_.PackedFields & ~0x01);
    OwnerFrame().SetTransparentFlag(value);
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(uint8_t index) {
    const TGIFColorMap& map = OwnerFrame().ActiveColorMap();
    // A non-empty table bounds the index. For example, with 16 entries an index of 20 warns and
    // becomes 0. An empty table accepts any index.
    if (map.EntryCount() > 0 && index >= map.EntryCount()) {
        Warning(TGIFSeverity::gsWarning, sBadColorIndex);
        index = 0;
    }
    rec_.TransparentColorIndex = index;
}

TColor TGIFGraphicControlExtension::GetTransparentColor() const {
    return OwnerFrame().ActiveColorMap().GetColor(rec_.TransparentColorIndex);
}

void TGIFGraphicControlExtension::SetTransparentColor(TColor color) {
    // Stores the index that AddUnique returns in the frame's active table, narrowed to a byte.
    rec_.TransparentColorIndex = static_cast<uint8_t>(OwnerFrame().ActiveColorMap().AddUnique(color));
}

void TGIFGraphicControlExtension::SetUserInput(bool value) {
    // Bit 1 of the packed byte.
    rec_.PackedFields = static_cast<uint8_t>(value ? rec_.PackedFields | 0x02 : rec_.PackedFields & ~0x02);
}

TDisposalMethod TGIFGraphicControlExtension::GetDisposal() const {
    // Values 4-7 are reserved; they read as the last defined method.
    const int value = (rec_.PackedFields >> 2) & 7;
    // The disposal field sits in bits 2 to 4. For example, packed 0x1C gives (0x1C>>2)&7 = 7,
    // which is clamped to 3.
    return static_cast<TDisposalMethod>(value > 3 ? 3 : value);
}

void TGIFGraphicControlExtension::SetDisposal(TDisposalMethod value) {
    // Only bits 2 to 4 are replaced, and the value is cut to three bits. For example, packed 0x01
    // with method 2 gives (0x01 & ~0x1C) | (2<<2) = 0x09.
    rec_.PackedFields = static_cast<uint8_t>((rec_.PackedFields & ~0x1C) | ((static_cast<unsigned>(value) & 7) << 2));
}

// ---- Plain text ------------------------------------------------------------------------------

const TGIFExtensionClass& TGIFTextExtension::Class() {
    static const TGIFExtensionClass cls{"TGIFTextExtension", Make<TGIFTextExtension>, SameClass};
    return cls;
}

// The body is a fixed record followed by text sub-blocks, read in that order.
void TGIFTextExtension::LoadFromStream(TStream& stream) {
    TGIFExtension::LoadFromStream(stream);
    std::array<uint8_t, kPlainTextRecSize> b;
    ReadExact(stream, b.data(), kPlainTextRecSize);
    const TByteView view(b, GIFTruncation());
    // Layout by offset: size byte 0, left 1-2, top 3-4, width 5-6, height 7-8 (all little-endian),
    // then cell width, cell height, foreground and background index at 9 to 12.
    rec_ = {b[0], view.U16LE(1), view.U16LE(3), view.U16LE(5), view.U16LE(7), b[9], b[10], b[11], b[12]};
    TextLines = ReadSubBlockLines(stream);
}

// Mirrors LoadFromStream's layout so that a loaded block saves back byte for byte in its fields.
void TGIFTextExtension::SaveToStream(TStream& stream) {
    TGIFExtension::SaveToStream(stream);
    TByteWriter b;
    b.U8(rec_.BlockSize);
    b.U16LE(rec_.Left);
    b.U16LE(rec_.Top);
    b.U16LE(rec_.Width);
    b.U16LE(rec_.Height);
    b.U8(rec_.CellWidth);
    b.U8(rec_.CellHeight);
    b.U8(rec_.TextFGColorIndex);
    b.U8(rec_.TextBGColorIndex);
    stream.WriteBuffer(b.Bytes().data(), static_cast<int64_t>(b.Size()));
    WriteSubBlockLines(stream, TextLines);
}

// The index is 1-based. Any other value reads as 0.
uint16_t TGIFTextExtension::GetBounds(int i) const {
    switch (i) {
    case 1: return rec_.Left;
    case 2: return rec_.Top;
    case 3: return rec_.Width;
    case 4: return rec_.Height;
    default: return 0;
    }
}

// Any index outside 1 to 4 is ignored.
void TGIFTextExtension::SetBounds(int i, uint16_t value) {
    switch (i) {
    case 1: rec_.Left = value; break;
    case 2: rec_.Top = value; break;
    case 3: rec_.Width = value; break;
    case 4: rec_.Height = value; break;
    default: break;
    }
}

uint8_t TGIFTextExtension::GetCharWidthHeight(int i) const { return i == 1 ? rec_.CellWidth : i == 2 ? rec_.CellHeight : 0; }

void TGIFTextExtension::SetCharWidthHeight(int i, uint8_t value) {
    if (i == 1) rec_.CellWidth = value;
    if (i == 2) rec_.CellHeight = value;
}

uint8_t TGIFTextExtension::GetColorIndex(int i) const {
    return i == 1 ? rec_.TextFGColorIndex : i == 2 ? rec_.TextBGColorIndex : 0;
}

void TGIFTextExtension::SetColorIndex(int i, uint8_t value) {
    if (i == 1) rec_.TextFGColorIndex = value;
    if (i == 2) rec_.TextBGColorIndex = value;
}

TColor TGIFTextExtension::GetForegroundColor() const { return OwnerFrame().ActiveColorMap().GetColor(rec_.TextFGColorIndex); }
void TGIFTextExtension::SetForegroundColor(TColor color) {
    rec_.TextFGColorIndex = static_cast<uint8_t>(OwnerFrame().ActiveColorMap().AddUnique(color));
}
TColor TGIFTextExtension::GetBackgroundColor() const { return OwnerFrame().ActiveColorMap().GetColor(rec_.TextBGColorIndex); }
void TGIFTextExtension::SetBackgroundColor(TColor color) {
    rec_.TextBGColorIndex = static_cast<uint8_t>(OwnerFrame().ActiveColorMap().AddUnique(color));
}

// ---- Comment ---------------------------------------------------------------------------------

const TGIFExtensionClass& TGIFCommentExtension::Class() {
    static const TGIFExtensionClass cls{"TGIFCommentExtension", Make<TGIFCommentExtension>, SameClass};
    return cls;
}

// A comment has no fixed record: only the sub-block lines follow the label.
void TGIFCommentExtension::LoadFromStream(TStream& stream) {
    TGIFExtension::LoadFromStream(stream);
    TextLines = ReadSubBlockLines(stream);
}

void TGIFCommentExtension::SaveToStream(TStream& stream) {
    TGIFExtension::SaveToStream(stream);
    WriteSubBlockLines(stream, TextLines);
}

} // namespace vermaline
