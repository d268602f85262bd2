// The icon reader over arbitrary bytes (see reader_fuzz.h), each image of the directory too.
#include <algorithm>

#include "readers/icon.h"
#include "fuzz/reader_fuzz.h"

namespace {

using namespace vermaline;

void LoadEveryImage(std::span<const uint8_t> data) {
    TBytesStream counted(data.data(), data.size());
    const int images = std::min(TIcon::CountImages(counted), 8);
    for (int index = 0; index < images; ++index) {
        TBytesStream stream(data.data(), data.size());
        TIcon icon;
        icon.ImageIndex = index;
        try {
            icon.LoadFromStream(stream);
        } catch (const Exception&) {
        }
    }
}

} // namespace

VERMALINE_READER_FUZZ(vermaline::TIcon, .OtherPictures = LoadEveryImage)
