#pragma once
// The picture a writer encodes, as the conversion pipeline leaves it.
#include <memory>
#include <vector>

#include "writers/target_size.h"

namespace vermaline {

class TBitmap;
class TGraphic;

struct TFinishedPicture {
    TTargetSize Size;
    // Drawn at Size: opaque, over the background colour, unless the output keeps alpha (PNG);
    // in the output's colour depth or palette. A writer may let it go once it has encoded it.
    std::unique_ptr<TBitmap> Bitmap;
    // The pixels that stay transparent where the output keeps transparency as a mask (GIF), row
    // after row; empty when none does.
    std::vector<bool> Transparent;
    // A metafile drawn into a metafile: the source itself, whose drawing records are kept
    // (drawn into Size) instead of a bitmap; null otherwise.
    TGraphic* Records = nullptr;
};

} // namespace vermaline
