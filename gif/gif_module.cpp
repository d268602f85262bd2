#include "gif/gif_module.h"

#include <memory>

#include "formats/platform/clipboard.h"
#include "formats/platform/picture.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"

namespace vermaline {

unsigned CF_GIF = 0;

namespace {

std::unique_ptr<TGraphic> NewGIFImage() { return std::make_unique<TGIFImage>(); }

} // namespace

void InitializeGIFModule() {
    TPicture::RegisterFileFormat("gif", sGIFImageFile, "TGIFImage", NewGIFImage);
    CF_GIF = RegisterClipboardFormat(sGIFImageFile);
    TPicture::RegisterClipboardFormat(CF_GIF, "TGIFImage", NewGIFImage);
}

void FinalizeGIFModule() { TPicture::UnregisterGraphicClass("TGIFImage"); }

} // namespace vermaline
