/*
 * Rejects any target size whose width or height is zero or negative; both values go into the
 * message.
 */
#include "writers/target_size.h"

#include "base/exceptions.h"

namespace vermaline {

void CheckTargetSize(TTargetSize size) {
    if (size.Width <= 0 || size.Height <= 0)
        throw EInvalidGraphicOperation(Format(messages::kInvalidTargetSize, size.Width, size.Height));
}

} // namespace vermaline
