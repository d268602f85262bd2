#pragma once
// What the GIF codec gives the format table (formats/format_table.cpp), which registers TGIFImage
// for ".gif" files and "GIF Image" clipboard data: its signature, and the clipboard format its
// own clipboard operations use.
namespace vermaline {

class TStream;

// The clipboard format "GIF Image" (a complete GIF file); 0 until the module is initialised.
extern unsigned CF_GIF;

// Sets CF_GIF; safe to call more than once.
void InitializeGIFModule();

// "GIF87a" or "GIF89a" at the stream's position, which is left where it was.
bool IsGIFStream(TStream& stream);

} // namespace vermaline
