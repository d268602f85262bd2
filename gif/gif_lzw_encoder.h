#pragma once
// The LZW encoder: classic GIF LZW with a hashed string table, cleared the moment it is full.
#include <array>
#include <cstdint>

#include "gif/gif_encoder.h"

namespace vermaline {

// The string table: (prefix code, pixel) -> code, in 8009 slots with open addressing.
class THashTable {
public:
    static constexpr int kSlots = 8009;  // prime

    THashTable() { EmptyAll(); }
    void EmptyAll() { slots_.fill(kEmpty); }
    // key = prefix code × 256 + pixel (20 bits).
    void StoreCode(uint32_t key, int code) {
        int s = SlotOf(key);
        while (slots_[static_cast<size_t>(s)] != kEmpty) s = NextSlot(s);
        slots_[static_cast<size_t>(s)] = (key << 12) | (uint32_t(code) & 4095);
    }
    int FindCode(uint32_t key) const {
        for (int s = SlotOf(key);; s = NextSlot(s)) {
            const uint32_t slot = slots_[static_cast<size_t>(s)];
            if (slot == kEmpty) return -1;
            if ((slot >> 12) == key) return static_cast<int>(slot & 4095);
        }
    }

private:
    // Every key of a table has a code below 4095, so no stored slot is all ones.
    static constexpr uint32_t kEmpty = 0xFFFFFFFF;
    static int SlotOf(uint32_t key) { return static_cast<int>((key ^ (key >> 4)) % kSlots); }
    // Linear probing visits every slot; the table never holds more than 4095 of its 8009 slots,
    // so every probe ends.
    static int NextSlot(int s) { return s + 1 == kSlots ? 0 : s + 1; }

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
