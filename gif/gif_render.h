#pragma once
// Frame to bitmap: the colours a frame's pixel indices stand for, for rendering.
#include <array>
#include <cstdint>

#include "gif/gif_types.h"

namespace vermaline {

class TGIFColorMap;

// The colour of every index 0..255 in a table: indices beyond the table take entry 0, so a pixel
// naming a missing entry never reads past the table; without any table, index i is grey level i
// (the default table frames without a colour table are drawn with).
std::array<TGIFColor, 256> IndexColors(const TGIFColorMap& table);

} // namespace vermaline
