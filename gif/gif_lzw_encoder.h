#pragma once
// The LZW encoder: classic GIF LZW with a hashed string table, cleared the moment it is full.
#include <array>
#include <cstdint>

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

private:
    // Every key of a table has a code below 4095, so no stored slot is all ones.
    static constexpr uint32_t kEmpty = 0xFFFFFFFF;
    // Multiplicative hashing spreads the keys of long strings of one pixel, which differ only
    // in their prefix code.
    static uint32_t SlotOf(uint32_t key) { return (key * 2654435761u) >> (32 - 13); }

    std::array<uint32_t, kSlots> slots_;
};

class TLZWEncoder : public TGIFEncoder {
protected:
    void EmitClear() override;
    void EncodePixels() override;

private:
    // Writes code, then widens the codes once the table has outgrown them.
    void PutCode(int code);

    int nextCode_ = 0;
    int codeCeiling_ = 0;
    THashTable stringTable_;
};

} // namespace vermaline
