#pragma once
// The Targa output (".tga"): the finished picture written run-length encoded by the Targa writer.

namespace vermaline {

class TStream;
struct TFinishedPicture;

// The Targa writer works on a bitmap of its own: the finished bitmap is let go once copied.
void WriteTargaOutput(TFinishedPicture& picture, TStream& stream);

} // namespace vermaline
