/*
 * Registers the GIF clipboard format and recognises a GIF stream by its six-byte signature,
 * leaving the stream's position untouched.
 */
#include "gif/gif_module.h"

#include <array>
#include <cstdint>

#include "platform/system/stream_bytes.h"

#include "platform/system/clipboard.h"
#include "platform/image/picture.h"
#include "gif/gif_image.h"
#include "platform/system/stream.h"
#include "gif/gif_messages.h"

namespace vermaline {

unsigned CF_GIF = 0;

void InitializeGIFModule() { CF_GIF = RegisterClipboardFormat(sGIFImageFile); }

bool IsGIFStream(TStream& stream) {
    // The guard restores the position on every return, including the false returned after a short
    // read.
    TStreamPositionGuard guard(stream);
    std::array<uint8_t, 6> b{};
    if (stream.Read(b.data(), 6) != 6) return false;
    return b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8' && (b[4] == '7' || b[4] == '9') && b[5] == 'a';
}

} // namespace vermaline
