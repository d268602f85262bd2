#pragma once
// The signatures of the platform's own file formats, by which the picture container recognises
// a file whatever its extension says.
namespace vermaline {

class TStream;

// Each looks at the stream's position and leaves it there.
// "BM" and an information header the bitmap reader decodes (ParseDIBHeader).
bool IsBmpStream(TStream& stream);
// An icon or cursor directory listing at least one image (ParseIconDirectory).
bool IsIconStream(TStream& stream);
// The start-of-image marker followed by another marker.
bool IsJpegStream(TStream& stream);
// A placeable metafile's key, a Windows metafile header or an enhanced metafile header record.
bool IsMetafileStream(TStream& stream);

} // namespace vermaline
