/*
 * Maps a format index to its fixed output extension; an index outside 0 to 7 gives an empty
 * string, not an error.
 */
#include "app/conversion_options.h"

namespace vermaline {

const char* OutputExtension(int formatIndex) {
    static constexpr const char* kExtensions[kOutputFormatCount] = {".bmp", ".jpg", ".wmf", ".emf",
                                                                    ".gif", ".tif", ".tga", ".png"};
    return formatIndex >= 0 && formatIndex < kOutputFormatCount ? kExtensions[formatIndex] : "";
}

} // namespace vermaline
