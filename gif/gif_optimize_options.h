/*
 * Holds a set of optimisation steps as one bit per TGIFOptimizeOption value in a single byte; sets
 * are built from an initializer list and are queried or extended by value.
 */
#pragma once
// The set of optimisation steps TGIFImage::Optimize runs.
#include <cstdint>
#include <initializer_list>

#include "gif/gif_types.h"

namespace vermaline {

class TGIFOptimizeOptions {
public:
    constexpr TGIFOptimizeOptions() = default;
    constexpr TGIFOptimizeOptions(std::initializer_list<TGIFOptimizeOption> options) {
        for (TGIFOptimizeOption o : options) bits_ = static_cast<uint8_t>(bits_ | Bit(o));
    }
    static constexpr TGIFOptimizeOptions All() {
        using enum TGIFOptimizeOption;
        return {ooCrop, ooMerge, ooCleanup, ooColorMap, ooReduceColors};
    }
    constexpr bool Contains(TGIFOptimizeOption o) const { return (bits_ & Bit(o)) != 0; }
    constexpr TGIFOptimizeOptions With(TGIFOptimizeOption o) const {
        TGIFOptimizeOptions result = *this;
        result.bits_ = static_cast<uint8_t>(bits_ | Bit(o));
        return result;
    }
    friend constexpr bool operator==(TGIFOptimizeOptions, TGIFOptimizeOptions) = default;

private:
    // Shifts 1 by the enumerator's value, so only values 0 to 7 fit in the byte. For example, an
    // option with value 3 sets bit 0b1000.
    static constexpr uint8_t Bit(TGIFOptimizeOption o) { return static_cast<uint8_t>(1u << static_cast<unsigned>(o)); }
    uint8_t bits_ = 0;
};

} // namespace vermaline
