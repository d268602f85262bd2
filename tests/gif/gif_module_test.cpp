// The GIF codec's start-up: the "GIF Image" clipboard format and the signature the format table
// registers for TGIFImage (tests/formats/format_table_test.cpp covers the registration).
#include <gtest/gtest.h>

#include "platform/system/clipboard.h"
#include "platform/image/picture.h"
#include "gif/gif_image.h"
#include <string>

#include "platform/system/stream.h"
#include "gif/gif_module.h"

namespace vermaline {
namespace {

TEST(GifModule, NamesTheClipboardFormatGIFImage) {
    InitializeGIFModule();
    EXPECT_NE(CF_GIF, 0u);
    EXPECT_EQ(CF_GIF, RegisterClipboardFormat("GIF Image"));
    InitializeGIFModule();
    EXPECT_EQ(ClipboardFormatName(CF_GIF), "GIF Image");
}

TEST(GifModule, RecognisesBothVersionsAtTheStreamsPosition) {
    const struct {
        std::string bytes;
        bool gif;
    } cases[] = {{"GIF89a", true}, {"GIF87a....", true}, {"GIF88a", false}, {"GIF89", false}, {"gif89a", false}, {"", false}};
    for (const auto& c : cases) {
        const std::string data = "xy" + c.bytes;
        TBytesStream stream(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        stream.SetPosition(2);
        EXPECT_EQ(IsGIFStream(stream), c.gif) << c.bytes;
        EXPECT_EQ(stream.Position(), 2);
    }
}

} // namespace
} // namespace vermaline
