// libFuzzer target: the TIFF reader over arbitrary bytes must load or raise, nothing else.
#include "formats/readers/tiff.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TTIFFGraphic)
