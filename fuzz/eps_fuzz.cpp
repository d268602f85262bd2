// libFuzzer target: the EPS reader (TIFF previews) over arbitrary bytes must load or raise.
#include "readers/eps.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TEPSGraphic)
