#include "readers/png/png_filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VERMALINE_PNG_SSE 1
#include <immintrin.h>
#endif

namespace vermaline {

uint8_t PaethPredictor(uint8_t a, uint8_t b, uint8_t c) {
    const int p = int(a) + int(b) - int(c);
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

void ApplyFilterScalar(uint8_t filterType, uint8_t* line, const uint8_t* previous, uint32_t bpp, size_t n) {
    const size_t lead = std::min<size_t>(bpp, n);
    switch (filterType) {
    case 1:  // Sub
        for (size_t i = bpp; i < n; ++i) line[i] = uint8_t(line[i] + line[i - bpp]);
        break;
    case 2:  // Up
        for (size_t i = 0; i < n; ++i) line[i] = uint8_t(line[i] + previous[i]);
        break;
    case 3:  // Average
        for (size_t i = 0; i < lead; ++i) line[i] = uint8_t(line[i] + (previous[i] >> 1));
        for (size_t i = bpp; i < n; ++i) line[i] = uint8_t(line[i] + ((line[i - bpp] + previous[i]) >> 1));
        break;
    case 4:  // Paeth
        for (size_t i = 0; i < lead; ++i) line[i] = uint8_t(line[i] + previous[i]);
        for (size_t i = bpp; i < n; ++i)
            line[i] = uint8_t(line[i] + PaethPredictor(line[i - bpp], previous[i], previous[i - bpp]));
        break;
    default:  // 0 (None) and unknown types leave the line as it is
        break;
    }
}

#ifdef VERMALINE_PNG_SSE
namespace {

// One pixel of Bpp bytes in the low bytes of a register, and back. Exactly the pixel's bytes are
// read and written, so the last pixel of a row touches nothing beyond it; 3 and 6 bytes go as
// two pieces joined in a register (a copy through memory would stall on every pixel).
template <typename T>
inline T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
inline void Store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

template <uint32_t Bpp>
inline __m128i LoadPixel(const uint8_t* p) {
    if constexpr (Bpp == 3) return _mm_cvtsi32_si128(static_cast<int>(Load<uint16_t>(p) | uint32_t(p[2]) << 16));
    if constexpr (Bpp == 4) return _mm_cvtsi32_si128(static_cast<int>(Load<uint32_t>(p)));
    if constexpr (Bpp == 6)
        return _mm_cvtsi64_si128(static_cast<long long>(Load<uint32_t>(p) | uint64_t(Load<uint16_t>(p + 4)) << 32));
    if constexpr (Bpp == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
template <uint32_t Bpp>
inline void StorePixel(uint8_t* p, __m128i pixel) {
    if constexpr (Bpp == 3 || Bpp == 4) {
        const auto v = static_cast<uint32_t>(_mm_cvtsi128_si32(pixel));
        if constexpr (Bpp == 4) Store(p, v);
        else Store(p, uint16_t(v)), p[2] = uint8_t(v >> 16);
    } else {
        const auto v = static_cast<uint64_t>(_mm_cvtsi128_si64(pixel));
        if constexpr (Bpp == 8) Store(p, v);
        else Store(p, uint32_t(v)), Store(p + 4, uint16_t(v >> 32));
    }
}

// Sub, Average and Paeth depend on the pixel to the left, so they go one pixel at a time, all of
// its bytes at once; Up has no such chain and goes 16 bytes at a time.

void UpSse2(uint8_t* line, const uint8_t* previous, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i), _mm_add_epi8(x, b));
    }
    for (; i < n; ++i) line[i] = uint8_t(line[i] + previous[i]);
}

template <uint32_t Bpp>
void SubSse2(uint8_t* line, size_t n) {
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += Bpp) {
        a = _mm_add_epi8(a, LoadPixel<Bpp>(line + i));
        StorePixel<Bpp>(line + i, a);
    }
}

template <uint32_t Bpp>
void AverageSse2(uint8_t* line, const uint8_t* previous, size_t n) {
    // pavgb rounds up; the floor the format asks for is one less where a + b is odd.
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += Bpp) {
        const __m128i b = LoadPixel<Bpp>(previous + i);
        const __m128i average = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(LoadPixel<Bpp>(line + i), average);
        StorePixel<Bpp>(line + i, a);
    }
}

template <uint32_t Bpp>
[[gnu::target("ssse3")]] void PaethSsse3(uint8_t* line, const uint8_t* previous, size_t n) {
    // In 16-bit lanes: with p = a + b - c, |p - a| = |b - c|, |p - b| = |a - c| and
    // |p - c| = |(b - c) + (a - c)|, none of which overflows.
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowByte = _mm_set1_epi16(0xFF);
    __m128i a = zero, c = zero;
    for (size_t i = 0; i < n; i += Bpp) {
        const __m128i b = _mm_unpacklo_epi8(LoadPixel<Bpp>(previous + i), zero);
        const __m128i fromB = _mm_sub_epi16(b, c);
        const __m128i fromA = _mm_sub_epi16(a, c);
        const __m128i pa = _mm_abs_epi16(fromB);
        const __m128i pb = _mm_abs_epi16(fromA);
        const __m128i pc = _mm_abs_epi16(_mm_add_epi16(fromB, fromA));
        // b where pb <= pc, otherwise c; then a where pa is no greater than both.
        const __m128i takeC = _mm_cmpgt_epi16(pb, pc);
        const __m128i bOrC = _mm_or_si128(_mm_and_si128(takeC, c), _mm_andnot_si128(takeC, b));
        const __m128i notA = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
        const __m128i predictor = _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
        const __m128i x = _mm_unpacklo_epi8(LoadPixel<Bpp>(line + i), zero);
        a = _mm_and_si128(_mm_add_epi16(x, predictor), lowByte);
        StorePixel<Bpp>(line + i, _mm_packus_epi16(a, a));
        c = b;
    }
}

template <uint32_t Bpp>
bool ByPixel(uint8_t filterType, uint8_t* line, const uint8_t* previous, size_t n) {
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    switch (filterType) {
    case 1: SubSse2<Bpp>(line, n); return true;
    case 3: AverageSse2<Bpp>(line, previous, n); return true;
    case 4:
        if (!ssse3) return false;
        PaethSsse3<Bpp>(line, previous, n);
        return true;
    default: return false;
    }
}

} // namespace
#endif

bool ApplyFilterVector(uint8_t filterType, uint8_t* line, const uint8_t* previous, uint32_t bpp, size_t n) {
#ifdef VERMALINE_PNG_SSE
    if (filterType == 2) {
        UpSse2(line, previous, n);
        return true;
    }
    // Rows of whole pixels only, which every PNG row of these widths is.
    if (bpp == 0 || n % bpp != 0) return false;
    switch (bpp) {
    case 3: return ByPixel<3>(filterType, line, previous, n);
    case 4: return ByPixel<4>(filterType, line, previous, n);
    case 6: return ByPixel<6>(filterType, line, previous, n);
    case 8: return ByPixel<8>(filterType, line, previous, n);
    default: return false;
    }
#else
    (void)filterType, (void)line, (void)previous, (void)bpp, (void)n;
    return false;
#endif
}

void ApplyFilter(uint8_t filterType, uint8_t* line, const uint8_t* previous, uint32_t bpp, size_t n) {
    if (filterType == 0 || ApplyFilterVector(filterType, line, previous, bpp, n)) return;
    ApplyFilterScalar(filterType, line, previous, bpp, n);
}

} // namespace vermaline
