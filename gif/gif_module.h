#pragma once
// Start-up and shut-down of the GIF codec: TGIFImage becomes the picture container's class for
// ".gif" files and for the "GIF Image" clipboard format.
namespace vermaline {

// The clipboard format "GIF Image" (a complete GIF file); 0 until the module is initialised.
extern unsigned CF_GIF;

// Registers TGIFImage with the picture container; safe to call more than once.
void InitializeGIFModule();
// Unregisters TGIFImage again.
void FinalizeGIFModule();

} // namespace vermaline
