#pragma once
// The vocabulary of the GIF model: its enumerations, one colour-table entry, and the fixed
// records that stand in the file as they are held here.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/image/graphics_types.h"

namespace vermaline {

enum class TGIFVersion : uint8_t { gvUnknown, gv87a, gv89a };
enum class TGIFSeverity : uint8_t { gsInfo, gsWarning, gsError };
enum class TDisposalMethod : uint8_t { dmNone, dmNoDisposal, dmBackground, dmPrevious };
enum class TGIFCompression : uint8_t { gcLZW, gcRLE };
enum class TGIFOptimizeOption : uint8_t { ooCrop, ooMerge, ooCleanup, ooColorMap, ooReduceColors };
enum class TGIFDrawOption : uint8_t {
    goAsync,
    goTransparent,
    goAnimate,
    goLoop,
    goLoopContinously,
    goValidateCanvas,
    goDirectDraw,
    goClearOnLoop,
    goTile,
    goDither,
    goAutoDither
};

// A set of draw options, bit n standing for ordinal n.
class TGIFDrawOptions {
public:
    constexpr TGIFDrawOptions() = default;
    constexpr TGIFDrawOptions(std::initializer_list<TGIFDrawOption> options) {
        for (TGIFDrawOption o : options) bits_ = static_cast<uint16_t>(bits_ | Bit(o));
    }
    constexpr uint16_t Bits() const { return bits_; }
    constexpr bool Contains(TGIFDrawOption o) const { return (bits_ & Bit(o)) != 0; }
    constexpr TGIFDrawOptions With(TGIFDrawOptions other) const { return FromBits(bits_ | other.bits_); }
    constexpr TGIFDrawOptions Without(TGIFDrawOptions other) const { return FromBits(bits_ & ~other.bits_); }
    friend constexpr bool operator==(TGIFDrawOptions, TGIFDrawOptions) = default;

private:
    static constexpr uint16_t Bit(TGIFDrawOption o) { return static_cast<uint16_t>(1u << static_cast<unsigned>(o)); }
    static constexpr TGIFDrawOptions FromBits(unsigned bits) {
        TGIFDrawOptions options;
        options.bits_ = static_cast<uint16_t>(bits);
        return options;
    }
    uint16_t bits_ = 0;
};

// One colour-table entry, stored red, green, blue as in the file.
struct TGIFColor {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    friend bool operator==(const TGIFColor&, const TGIFColor&) = default;
};

// Image descriptor; the separator is 0x2C (",") in every file.
struct TImageDescriptor {
    uint8_t Separator = 0x2C;
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t PackedFields = 0;  // bit 7 local table, bit 6 interlaced, bit 5 sorted, bits 2-0 size
};
inline constexpr size_t kImageDescriptorSize = 10;

// Graphic control extension body.
struct TGIFGCERec {
    uint8_t BlockSize = 4;
    uint8_t PackedFields = 0;  // bits 4-2 disposal, bit 1 user input, bit 0 transparent
    uint16_t DelayTime = 0;    // hundredths of a second
    uint8_t TransparentColorIndex = 0;
    uint8_t Terminator = 0;
};
inline constexpr size_t kGCERecSize = 6;

// Plain text extension header.
struct TGIFPlainTextExtensionRec {
    uint8_t BlockSize = 12;
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t CellWidth = 0;
    uint8_t CellHeight = 0;
    uint8_t TextFGColorIndex = 0;
    uint8_t TextBGColorIndex = 0;
};
inline constexpr size_t kPlainTextRecSize = 13;

// Application identifier and authentication code, 8 + 3 bytes.
using TGIFIdentifierCode = std::array<char, 8>;
using TGIFAuthenticationCode = std::array<char, 3>;
struct TGIFApplicationRec {
    TGIFIdentifierCode Identifier{};
    TGIFAuthenticationCode Authentication{};
    friend bool operator==(const TGIFApplicationRec&, const TGIFApplicationRec&) = default;
};
inline constexpr size_t kApplicationRecSize = 11;

// Block introducers and extension labels.
inline constexpr uint8_t bsExtensionIntroducer = 0x21;  // "!"
inline constexpr uint8_t bsImageDescriptor = 0x2C;      // ","
inline constexpr uint8_t bsTrailer = 0x3B;              // ";"
inline constexpr uint8_t bsPlainTextExtension = 0x01;
inline constexpr uint8_t bsGraphicControlExtension = 0xF9;
inline constexpr uint8_t bsCommentExtension = 0xFE;
inline constexpr uint8_t bsApplicationExtension = 0xFF;

// Whatever reports a warning: an item, a list or a colour table.
class TGIFPersistent {
public:
    virtual ~TGIFPersistent() = default;
};

using TGIFWarning = std::function<void(const TGIFPersistent& sender, TGIFSeverity severity, const std::string& message)>;

// a × b / c rounded to the nearest integer (halves away from zero), computed in 64 bits; -1 when
// c is 0. Scales frame positions and progress percentages.
constexpr int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const int64_t product = int64_t(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const int64_t n = product < 0 ? -product : product, d = c < 0 ? -int64_t(c) : c;
    const int64_t q = (n + d / 2) / d;
    return static_cast<int32_t>(negative ? -q : q);
}

} // namespace vermaline
