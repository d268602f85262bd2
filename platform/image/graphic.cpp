/*
 * Supplies the default behaviour every graphic class shares. File and clipboard I/O go through the
 * stream methods each subclass implements. Equality compares class names first, then saved bytes.
 * Changes and load progress are reported through optional callbacks. Assign and clipboard loading
 * raise unless a subclass overrides them.
 */
#include "platform/image/graphic.h"

#include "base/exceptions.h"
#include "platform/system/stream.h"

namespace vermaline {

void TGraphic::Assign(const TGraphic& source) { RaiseCannotAssign(source); }

void TGraphic::RaiseCannotAssign(const TGraphic& source) const {
    throw EConvertError(Format(messages::kCannotAssign, source.ClassName(), ClassName()));
}

bool TGraphic::Equals(const TGraphic& other) const {
    if (&other == this) return true;
    if (std::string(other.ClassName()) != ClassName()) return false;
    // When either side is empty, they are equal only if both are, so an empty graphic is never
    // saved.
    if (Empty() || other.Empty()) return Empty() == other.Empty();
    TMemoryStream a;
    TMemoryStream b;
    // SaveToStream is not const, hence the casts; the two count as equal only when their saved
    // bytes match exactly.
    const_cast<TGraphic*>(this)->SaveToStream(a);
    const_cast<TGraphic&>(other).SaveToStream(b);
    return a.Bytes() == b.Bytes();
}

void TGraphic::LoadFromClipboardFormat(unsigned, const std::vector<uint8_t>&) {
    throw EInvalidGraphic(messages::kInvalidBitmap);
}

std::vector<uint8_t> TGraphic::SaveToClipboardFormat(unsigned) {
    TMemoryStream stream;
    SaveToStream(stream);
    return stream.Bytes();
}

void TGraphic::SetTransparent(bool value) {
    // Setting the value it already has raises no change notification.
    if (value != transparent_) {
        transparent_ = value;
        Changed();
    }
}

void TGraphic::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName) {
    TFileStream stream(fileName, TFileMode::fmCreate);
    SaveToStream(stream);
    stream.Flush();
}

void TGraphic::Changed() {
    if (OnChange) OnChange(*this);
}

void TGraphic::Progress(TProgressStage stage, uint8_t percentDone, bool redrawNow, const TRect& rect,
                        const std::string& message) {
    if (OnProgress) OnProgress(*this, stage, percentDone, redrawNow, rect, message);
}

} // namespace vermaline
