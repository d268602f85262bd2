/*
 * GIF application extensions: an 11-byte record of 8 identifier and 3 authentication bytes,
 * followed by data sub-blocks. When reading, FindApplicationClass reads the block size and record
 * and looks the record up in a registry to choose the class to build; records that match nothing
 * become TGIFUnknownAppExtension. The base class's LoadFromStream and SaveToStream handle the
 * record, then hand the sub-blocks to the subclass's LoadData and SaveData. The loop extension
 * parses loop-count and buffer-size sub-blocks; the unknown extension keeps the raw blocks.
 */
#include "gif/gif_application_extensions.h"

#include <algorithm>
#include <cstring>

#include "platform/system/stream.h"
#include "gif/gif_messages.h"
#include "gif/gif_stream_io.h"

namespace vermaline {

namespace {

// Pairs an extension class with the identifier record that selects it.
struct TAppExtensionEntry {
    const TGIFExtensionClass* Class;
    TGIFApplicationRec Identifier;
};

// Starts with two records, both mapped to the loop extension; RegisterExtension appends to this
// same static vector.
std::vector<TAppExtensionEntry>& AppExtensionRegistry() {
    static std::vector<TAppExtensionEntry> registry = {
        {&TGIFAppExtNSLoop::Class(), MakeApplicationRec("NETSCAPE", "2.0")},
        {&TGIFAppExtNSLoop::Class(), MakeApplicationRec("ANIMEXTS", "1.0")},
    };
    return registry;
}

// Caller must supply 11 readable bytes: the first 8 become the identifier, the next 3 the
// authentication.
TGIFApplicationRec RecFromBytes(const uint8_t* b) {
    TGIFApplicationRec rec;
    std::memcpy(rec.Identifier.data(), b, 8);
    std::memcpy(rec.Authentication.data(), b + 8, 3);
    return rec;
}

// The block size byte decides: 11 is an identifier record to look up; anything else is kept as
// unknown data (sizes below 10 are refused when the block is read).
const TGIFExtensionClass* FindApplicationClass(const TGIFExtensionClass&, TStream& stream) {
    const std::optional<uint8_t> size = ReadByteFrom(stream);
    if (size && *size == kApplicationRecSize) {
        uint8_t b[kApplicationRecSize];
        if (stream.Read(b, kApplicationRecSize) == static_cast<int64_t>(kApplicationRecSize)) {
            const TGIFApplicationRec rec = RecFromBytes(b);
            const auto& registry = AppExtensionRegistry();
            // Searched newest first, so an entry added by RegisterExtension takes precedence over
            // an earlier one with an equal record.
            for (auto it = registry.rbegin(); it != registry.rend(); ++it)
                if (it->Identifier == rec) return it->Class;
        }
    }
    // Reached when the size byte is missing or not 11, the record is cut short, or no entry
    // matches.
    return &TGIFUnknownAppExtension::Class();
}

template <typename T>
std::unique_ptr<TGIFExtension> Make(TGIFSubImage& frame) {
    return std::make_unique<T>(frame);
}

// Pads with spaces and truncates: "AB" into 8 chars gives "AB" and six spaces; "NETSCAPE2" gives
// "NETSCAPE".
template <size_t N>
void SetPadded(std::array<char, N>& target, const std::string& text) {
    target.fill(' ');
    std::copy_n(text.begin(), std::min(N, text.size()), target.begin());
}

} // namespace

// The array sizes accept only literals of exactly 8 and 3 characters; their terminators are not
// copied.
TGIFApplicationRec MakeApplicationRec(const char (&identifier)[9], const char (&authentication)[4]) {
    TGIFApplicationRec rec;
    std::memcpy(rec.Identifier.data(), identifier, 8);
    std::memcpy(rec.Authentication.data(), authentication, 3);
    return rec;
}

// ---- Base ------------------------------------------------------------------------------------

const TGIFExtensionClass& TGIFApplicationExtension::Class() {
    // No factory: the concrete class is always resolved through FindApplicationClass.
    static const TGIFExtensionClass cls{"TGIFApplicationExtension", nullptr, FindApplicationClass};
    return cls;
}

void TGIFApplicationExtension::RegisterExtension(const TGIFApplicationRec& identifier, const TGIFExtensionClass& cls) {
    AppExtensionRegistry().push_back({&cls, identifier});
}

void TGIFApplicationExtension::LoadFromStream(TStream& stream) {
    TGIFExtension::LoadFromStream(stream);
    TStreamBytes bytes = GIFBytes(stream);
    const uint8_t size = bytes.ReadU8();
    uint8_t b[kApplicationRecSize] = {};
    // A 10-byte record is accepted; because b is zeroed, the authentication's last byte is then 0.
    // A size of 14 reads 11 bytes and skips 3.
    if (size == 10) {
        bytes.Read(b, 10);
    } else if (size < 10) {
        RaiseGifError(sBadBlockSize);
    } else {
        bytes.Read(b, kApplicationRecSize);
        bytes.Skip(size - kApplicationRecSize);
    }
    rec_ = RecFromBytes(b);
    LoadData(stream);
}

void TGIFApplicationExtension::SaveToStream(TStream& stream) {
    TGIFExtension::SaveToStream(stream);
    // Always written as 11 bytes, so short or long records read earlier are normalised on saving.
    WriteByteTo(stream, kApplicationRecSize);
    stream.WriteBuffer(rec_.Identifier.data(), 8);
    stream.WriteBuffer(rec_.Authentication.data(), 3);
    SaveData(stream);
}

void TGIFApplicationExtension::SetIdentifier(const std::string& text) { SetPadded(rec_.Identifier, text); }
void TGIFApplicationExtension::SetAuthentication(const std::string& text) { SetPadded(rec_.Authentication, text); }

// ---- Unknown application data ----------------------------------------------------------------

const TGIFExtensionClass& TGIFUnknownAppExtension::Class() {
    static const TGIFExtensionClass cls{"TGIFUnknownAppExtension", Make<TGIFUnknownAppExtension>, TGIFExtension::SameClass};
    return cls;
}

void TGIFUnknownAppExtension::SaveData(TStream& stream) {
    for (const TGIFBlock& block : DataBlocks) block.SaveToStream(stream);
    WriteByteTo(stream, 0);
}

// Reads length-prefixed sub-blocks until a zero byte; a stream that ends first stops the loop
// without raising.
void TGIFUnknownAppExtension::LoadData(TStream& stream) {
    DataBlocks.clear();
    for (std::optional<uint8_t> n = ReadByteFrom(stream); n && *n != 0; n = ReadByteFrom(stream)) {
        TGIFBlock block(*n);
        block.LoadFromStream(stream);
        DataBlocks.push_back(std::move(block));
    }
}

// ---- Loop ------------------------------------------------------------------------------------

const TGIFExtensionClass& TGIFAppExtNSLoop::Class() {
    static const TGIFExtensionClass cls{"TGIFAppExtNSLoop", Make<TGIFAppExtNSLoop>, TGIFExtension::SameClass};
    return cls;
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage& frame) : TGIFApplicationExtension(frame) {
    // A newly built loop carries this identifier; loading replaces it with the record read.
    Rec() = MakeApplicationRec("NETSCAPE", "2.0");
}

void TGIFAppExtNSLoop::SaveData(TStream& stream) {
    // Sub-block of 3 bytes: id 1, then the count little-endian; a LoopCount of 0 writes 03 01 00
    // 00.
    uint8_t loop[4] = {3, 1, 0, 0};
    StoreU16LE(loop + 2, LoopCount);
    stream.WriteBuffer(loop, 4);
    // The buffer-size sub-block (05 02 and a 4-byte value) is written only when a hint is set.
    if (BufferSizeHint != 0) {
        uint8_t buffer[6] = {5, 2};
        StoreU32LE(buffer + 2, BufferSizeHint);
        stream.WriteBuffer(buffer, 6);
    }
    WriteByteTo(stream, 0);
}

void TGIFAppExtNSLoop::LoadData(TStream& stream) {
    TStreamBytes bytes = GIFBytes(stream);
    // n counts the id byte too; bytes beyond the fields read are skipped, so n = 5 with id 1 reads
    // 2 count bytes and skips 2.
    for (std::optional<uint8_t> n = ReadByteFrom(stream); n && *n != 0; n = ReadByteFrom(stream)) {
        const uint8_t id = bytes.ReadU8();
        // Only the low three bits are compared, so an id of 9 is read as a loop count as well.
        switch (id & 7) {
        case 1:
            if (*n < 3) RaiseGifError(sInvalidData);
            LoopCount = bytes.ReadU16LE();
            bytes.Skip(*n - 3u);
            break;
        case 2:
            if (*n < 5) RaiseGifError(sInvalidData);
            BufferSizeHint = bytes.ReadU32LE();
            bytes.Skip(*n - 5u);
            break;
        default:
            bytes.Skip(*n - 1u);
            break;
        }
    }
}

} // namespace vermaline
