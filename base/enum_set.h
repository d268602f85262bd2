#pragma once
// A set over a small enumeration, stored in one byte: member k has the bit value 1 << k, so the
// stored byte matches the file formats and tables that give these sets as bit masks.
#include <cstdint>
#include <initializer_list>

namespace vermaline {

template <class Enum>
class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<Enum> members) {
        for (const Enum member : members) Include(member);
    }
    static constexpr TEnumSet FromBits(uint8_t bits) {
        TEnumSet set;
        set.bits_ = bits;
        return set;
    }

    constexpr bool Contains(Enum member) const { return (bits_ & Bit(member)) != 0; }
    constexpr void Include(Enum member) { bits_ = uint8_t(bits_ | Bit(member)); }
    constexpr void Exclude(Enum member) { bits_ = uint8_t(bits_ & ~Bit(member)); }
    constexpr void Set(Enum member, bool on) { on ? Include(member) : Exclude(member); }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr uint8_t Bits() const { return bits_; }
    // True when the two sets share at least one member.
    constexpr bool Intersects(TEnumSet other) const { return (bits_ & other.bits_) != 0; }

    constexpr TEnumSet& operator+=(Enum member) {
        Include(member);
        return *this;
    }
    constexpr TEnumSet& operator-=(Enum member) {
        Exclude(member);
        return *this;
    }
    friend constexpr TEnumSet operator+(TEnumSet a, TEnumSet b) { return FromBits(uint8_t(a.bits_ | b.bits_)); }
    friend constexpr TEnumSet operator*(TEnumSet a, TEnumSet b) { return FromBits(uint8_t(a.bits_ & b.bits_)); }
    friend constexpr bool operator==(TEnumSet, TEnumSet) = default;

private:
    static constexpr uint8_t Bit(Enum member) { return uint8_t(1u << unsigned(member)); }
    uint8_t bits_ = 0;
};

} // namespace vermaline
