// libFuzzer target: the TIFF reader over arbitrary bytes must load or raise, nothing else; so
// must every further page of the IFD chain. A loaded page is also turned upright as its
// Orientation tag says, as the drawing step turns it.
#include <algorithm>

#include "formats/platform/orientation.h"
#include "formats/readers/tiff.h"
#include "fuzz/reader_fuzz.h"

namespace {

using namespace vermaline;

void LoadOtherPages(std::span<const uint8_t> data) {
    TBytesStream counted(data.data(), data.size());
    const uint32_t pages = std::min<uint32_t>(TTIFFGraphic::CountPages(counted), 4);
    for (uint32_t page = 1; page < pages; ++page) {
        TBytesStream probe(data.data(), data.size());
        TTIFFGraphic header;
        if (header.ReadImageProperties(probe, page) &&
            fuzz::SkipClaim(uint64_t(header.ImageProperties.ImageWidth) * header.ImageProperties.ImageHeight))
            continue;
        TBytesStream stream(data.data(), data.size());
        TTIFFGraphic image;
        image.PageIndex = page;
        try {
            image.LoadFromStream(stream);
        } catch (const Exception&) {
        }
    }
}

void TurnUpright(TTIFFGraphic& image) { UprightBitmap(image, image.Orientation()); }

} // namespace

VERMALINE_READER_FUZZ(vermaline::TTIFFGraphic, .Exercise = TurnUpright, .OtherPictures = LoadOtherPages)
