// libFuzzer target: the TIFF reader over arbitrary bytes must load or raise, nothing else; so
// must every further page of the IFD chain. A loaded page is also turned upright as its
// Orientation tag says, as the drawing step turns it.
#include <algorithm>
#include <vector>

#include "platform/image/orientation.h"
#include "readers/tiff/tiff.h"
#include "fuzz/reader_fuzz.h"

namespace {

using namespace vermaline;

void LoadOtherPages(std::span<const uint8_t> data) {
    TBytesStream counted(data.data(), data.size());
    std::vector<uint64_t> pages = TTIFFGraphic::PageOffsets(counted);
    pages.resize(std::min<size_t>(pages.size(), 4));
    for (size_t page = 1; page < pages.size(); ++page) {
        TBytesStream probe(data.data(), data.size());
        TTIFFGraphic header;
        header.PageOffset = pages[page];
        if (header.ReadImageProperties(probe, 0) &&
            fuzz::SkipClaim(uint64_t(header.ImageProperties.ImageWidth) * header.ImageProperties.ImageHeight))
            continue;
        TBytesStream stream(data.data(), data.size());
        TTIFFGraphic image;
        image.PageOffset = pages[page];
        try {
            image.LoadFromStream(stream);
        } catch (const Exception&) {
        }
    }
}

void TurnUpright(TTIFFGraphic& image) { UprightBitmap(image, image.Orientation()); }

} // namespace

VERMALINE_READER_FUZZ(vermaline::TTIFFGraphic, .Exercise = TurnUpright, .OtherPictures = LoadOtherPages)
