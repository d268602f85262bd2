/*
 * Every message is an inline constexpr string literal, so all files that include this header share
 * one definition. The trailing number of each message records its resource number. No message here
 * carries 65499 to 65503, and the numbers 65514 to 65516 and 65529 belong to reduce/gif_error.h.
 */
#pragma once
// The English messages of the GIF codec, in the order of their resource numbers (65488 onwards).
// Errors carry them in a GIFException; warnings pass them to the image's warning handler. Four of
// them are raised by colour reduction too and live beside GIFException.
#include "reduce/gif_error.h"

namespace vermaline {

inline constexpr const char* sEmptyColorMap = "Color table is empty";               // 65488
inline constexpr const char* sEmptyImage = "Image is empty";                        // 65489
inline constexpr const char* sInvalidBitmapList = "Invalid bitmap list";            // 65490
// TGIFImage::Optimize raises this when ooReduceColors is combined with rmPalette without
// ooCleanup.
inline constexpr const char* sInvalidReduction = "Invalid reduction method";        // 65491
// InitializeGIFModule also registers this text as the name of the clipboard format CF_GIF.
inline constexpr const char* sGIFImageFile = "GIF Image";                           // 65492
inline constexpr const char* sProgressLoading = "Loading...";                       // 65493
inline constexpr const char* sProgressSaving = "Saving...";                         // 65494
inline constexpr const char* sProgressConverting = "Converting...";                 // 65495
inline constexpr const char* sProgressRendering = "Rendering...";                   // 65496
inline constexpr const char* sProgressCopying = "Copying...";                       // 65497
// TGIFImage::Optimize passes this as the progress text for its starting, running and ending
// stages.
inline constexpr const char* sProgressOptimizing = "Optimizing...";                 // 65498
inline constexpr const char* sBadBlock = "Unknown GIF block type";                  // 65504
inline constexpr const char* sUnsupportedClass = "Object type not supported for operation"; // 65505
// The LZW decoder raises this when the minimum code size byte is above 11.
inline constexpr const char* sInvalidData = "Invalid GIF data";                     // 65506
inline constexpr const char* sBadHeight = "Image height too small for contained frames"; // 65507
inline constexpr const char* sBadWidth = "Image width too small for contained frames";   // 65508
inline constexpr const char* sFailedPaste = "Failed to store GIF on clipboard";     // 65509
inline constexpr const char* sScreenSizeExceeded = "Image exceeds Logical Screen size"; // 65510
inline constexpr const char* sNoColorTable = "No global or local color table defined"; // 65511
inline constexpr const char* sBadPixelCoordinates = "Invalid pixel coordinates";    // 65512
inline constexpr const char* sUnsupportedBitmap = "Unsupported bitmap format";      // 65513
// 65514 sInvalidPixelFormat, 65515 sBadDimension, 65516 sNoDIB: reduce/gif_error.h
inline constexpr const char* sInvalidStream = "Invalid stream operation";           // 65517
inline constexpr const char* sInvalidColor = "Color not in color table";            // 65518
inline constexpr const char* sInvalidBitSize = "Invalid Bits Per Pixel value";      // 65519
// The LZW decoder warns with this when a sub-block holds fewer bytes than its length byte says. It
// then treats the stream as ended and keeps the bytes it did get.
inline constexpr const char* sOutOfData = "Premature end of data";                  // 65520
// ImportRows24 raises this at the 257th distinct colour.
inline constexpr const char* sTooManyColors = "Color table overflow";               // 65521
inline constexpr const char* sBadColorIndex = "Invalid color index";                // 65522
inline constexpr const char* sBadVersion = "Unsupported GIF version";               // 65523
inline constexpr const char* sBadSignature = "Invalid GIF signature";               // 65524
inline constexpr const char* sScreenBadColorSize = "Invalid number of colors specified in Screen Descriptor"; // 65525
inline constexpr const char* sImageBadColorSize = "Invalid number of colors specified in Image Descriptor";   // 65526
inline constexpr const char* sUnknownExtension = "Unknown extension type";          // 65527
inline constexpr const char* sBadExtensionLabel = "Invalid extension introducer";   // 65528
// 65529 sOutOfMemDIB: reduce/gif_error.h
inline constexpr const char* sDIBCreate = "Failed to create DIB from Bitmap";       // 65530
// The decoder warns with this when a code is still needed after the terminator and no bits remain.
inline constexpr const char* sDecodeTooFewBits = "Decoder bit buffer under-run";    // 65531
// Raised when following a prefix chain takes 4096 steps, because such a chain can only be a loop.
inline constexpr const char* sDecodeCircular = "Circular decoder table entry";      // 65532
// TGIFTrailer warns with this when the byte it reads is present but is not the trailer.
inline constexpr const char* sBadTrailer = "Invalid Image trailer";                 // 65533
inline constexpr const char* sBadExtensionInstance = "Internal error: Extension Instance does not match Extension Label"; // 65534
inline constexpr const char* sBadBlockSize = "Unsupported Application Extension block size"; // 65535

} // namespace vermaline
