// The icon reader over arbitrary bytes (see reader_fuzz.h).
#include "formats/platform/icon.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TIcon)
