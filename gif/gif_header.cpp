/*
 * Resets and copies the logical screen header, derives its format version, and range-checks its
 * background colour index.
 */
#include "gif/gif_header.h"

#include "gif/gif_messages.h"

namespace vermaline {

void TGIFHeader::Clear() {
    colorMap_.Clear();
    width_ = height_ = 0;
    packed_ = background_ = aspect_ = 0;
}

// Returning early on self-assignment keeps the table's Assign from copying onto itself.
void TGIFHeader::Assign(const TGIFHeader& source) {
    if (&source == this) return;
    colorMap_.Assign(source.colorMap_);
    width_ = source.width_;
    height_ = source.height_;
    packed_ = source.packed_;
    background_ = source.background_;
    aspect_ = source.aspect_;
}

void TGIFHeader::Assign(const TGIFColorMap& source) {
    // Clearing first means that assigning a colour table resets size, flags, background and aspect
    // to 0.
    Clear();
    colorMap_.Assign(source);
}

TGIFVersion TGIFHeader::GetVersion() const {
    // Needs the newer version when the table is marked usage-sorted or an aspect ratio is set.
    // Otherwise the older version suffices.
    return colorMap_.UsageSorted() || aspect_ != 0 ? TGIFVersion::gv89a : TGIFVersion::gv87a;
}

void TGIFHeader::SetBackgroundColorIndex(uint8_t index) {
    // The same rule as a frame's transparent index: an out-of-range index with a non-empty table
    // warns and becomes 0, and an empty table accepts any index.
    if (colorMap_.EntryCount() > 0 && index >= colorMap_.EntryCount()) {
        Warning(TGIFSeverity::gsWarning, sBadColorIndex);
        index = 0;
    }
    background_ = index;
}

} // namespace vermaline
