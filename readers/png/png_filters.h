#pragma once
// The PNG row filters (None, Sub, Up, Average, Paeth), reversed in place. Unfiltering is most of
// a PNG decoder's work after inflating, so x86 processors get SSE2/SSSE3 forms for the common
// pixel widths (3, 4, 6 and 8 bytes; Up at every width), chosen when the program starts; every
// other machine and width uses the byte-by-byte form, which the vector forms must equal byte for
// byte.
#include <cstddef>
#include <cstdint>

namespace vermaline {

// The Paeth predictor of the PNG filters.
uint8_t PaethPredictor(uint8_t a, uint8_t b, uint8_t c);

// Reverses filter type on n bytes of line in place, given the previous line (all zeros for the
// first row of an image or pass) and the bytes per complete pixel (at least 1); an unknown type
// leaves the line as it is. Uses the fastest form this processor runs.
void ApplyFilter(uint8_t filterType, uint8_t* line, const uint8_t* previous, uint32_t bytesPerPixel, size_t n);

// The byte-by-byte form, for every machine.
void ApplyFilterScalar(uint8_t filterType, uint8_t* line, const uint8_t* previous, uint32_t bytesPerPixel, size_t n);

// The vector form: false, leaving the line untouched, when this processor or this pixel width
// has none (the byte-by-byte form then does the work).
bool ApplyFilterVector(uint8_t filterType, uint8_t* line, const uint8_t* previous, uint32_t bytesPerPixel, size_t n);

} // namespace vermaline
