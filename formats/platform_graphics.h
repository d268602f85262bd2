#pragma once
// The graphic classes that came with the platform's own library: bitmaps, icons, metafiles, JPEG.

namespace vermaline {

// Registers their extensions and content tests in the picture container.
void RegisterPlatformGraphics();

} // namespace vermaline
