// The GIF codec's start-up: the picture container's class for ".gif" and "GIF Image" data.
#include <gtest/gtest.h>

#include "platform/system/clipboard.h"
#include "platform/image/picture.h"
#include "gif/gif_image.h"
#include "gif/gif_module.h"

namespace vermaline {
namespace {

TEST(GifModule, RegistersTheImageClassForGifFilesAndClipboardData) {
    InitializeGIFModule();
    const TFileFormat* format = TPicture::FindFileFormat("GIF");
    ASSERT_TRUE(format);
    EXPECT_EQ(format->Description, "GIF Image");
    EXPECT_EQ(format->ClassName, "TGIFImage");
    EXPECT_TRUE(dynamic_cast<TGIFImage*>(TPicture::CreateForExtension(".Gif").get()));
    EXPECT_EQ(CF_GIF, RegisterClipboardFormat("GIF Image"));
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(CF_GIF));

    FinalizeGIFModule();
    EXPECT_FALSE(TPicture::FindFileFormat("gif"));
    EXPECT_FALSE(TPicture::SupportsClipboardFormat(CF_GIF));
    InitializeGIFModule();
    EXPECT_TRUE(TPicture::FindFileFormat("gif"));
}

} // namespace
} // namespace vermaline
