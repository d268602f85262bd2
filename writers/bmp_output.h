#pragma once
// The bitmap output (".bmp"): the finished bitmap saved as a Windows bitmap file, in its own
// colour depth and palette.

namespace vermaline {

class TBitmap;
class TStream;

void WriteBmpOutput(TBitmap& bitmap, TStream& stream);

} // namespace vermaline
