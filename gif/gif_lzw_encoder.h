#pragma once
// The LZW encoder: classic GIF LZW with a string table cleared the moment it is full, hashed for
// large colour tables and indexed directly for small ones.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gif/gif_encoder.h"

namespace vermaline {

// The string table: (prefix code, pixel) -> code, in 8192 slots with open addressing. A table
// holds at most 4093 codes between clears, so at least half the slots stay empty and every
// probe ends.
class THashTable {
public:
    static constexpr int kSlots = 8192;

    THashTable() { EmptyAll(); }
    void EmptyAll() { slots_.fill(kEmpty); }
    // key = prefix code × 256 + pixel (20 bits).
    void StoreCode(uint32_t key, int code) {
        uint32_t s = SlotOf(key);
        while (slots_[s] != kEmpty) s = (s + 1) & (kSlots - 1);
        slots_[s] = (key << 12) | (uint32_t(code) & 4095);
    }
    int FindCode(uint32_t key) const {
        for (uint32_t s = SlotOf(key);; s = (s + 1) & (kSlots - 1)) {
            const uint32_t slot = slots_[s];
            if (slot == kEmpty) return -1;
            if ((slot >> 12) == key) return static_cast<int>(slot & 4095);
        }
    }
    // The code of the string `prefix` followed by `pixel`, or -1.
    int FindCode(int prefix, int pixel) const { return FindCode(Key(prefix, pixel)); }
    void StoreCode(int prefix, int pixel, int code) { StoreCode(Key(prefix, pixel), code); }

private:
    static uint32_t Key(int prefix, int pixel) { return uint32_t(prefix) * 256 + uint32_t(pixel); }
    // Every key of a table has a code below 4095, so no stored slot is all ones.
    static constexpr uint32_t kEmpty = 0xFFFFFFFF;
    // Multiplicative hashing spreads the keys of long strings of one pixel, which differ only
    // in their prefix code.
    static uint32_t SlotOf(uint32_t key) { return (key * 2654435761u) >> (32 - 13); }

    std::array<uint32_t, kSlots> slots_;
};

// The string table for a few colours: for every code, a row holding the code of that string
// followed by each pixel value (0 where there is none: no string's code is 0). A row is emptied
// when its code is assigned, and a clear empties only the rows of the single pixels, so a clear
// costs no more than the hashed table's and a search is one load.
class TChildTable {
public:
    // Rows as wide as the colour table; up to kMaxColors colours.
    static constexpr int kMaxColors = 16;

    void Start(int colors) {
        colors_ = size_t(colors);
        children_.assign(4096 * colors_, 0);
    }
    void EmptyAll() { std::fill_n(children_.begin(), colors_ * colors_, uint16_t(0)); }
    int FindCode(int prefix, int pixel) const {
        const int code = children_[size_t(prefix) * colors_ + size_t(pixel)];
        return code != 0 ? code : -1;
    }
    void StoreCode(int prefix, int pixel, int code) {
        children_[size_t(prefix) * colors_ + size_t(pixel)] = uint16_t(code);
        std::fill_n(children_.begin() + std::ptrdiff_t(size_t(code) * colors_), colors_, uint16_t(0));
    }

private:
    size_t colors_ = 0;
    std::vector<uint16_t> children_;
};

class TLZWEncoder : public TGIFEncoder {
protected:
    void EmitClear() override;
    void EncodePixels() override;

private:
    // Writes code, then widens the codes once the table has outgrown them.
    void PutCode(int code);
    template <class TTable>
    void EncodeWith(TTable& table);

    int nextCode_ = 0;
    int codeCeiling_ = 0;
    bool direct_ = false;   // the string table in use: childTable_, or else hashTable_
    THashTable hashTable_;
    TChildTable childTable_;
};

} // namespace vermaline
