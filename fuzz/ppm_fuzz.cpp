// libFuzzer target: the portable pixmap reader over arbitrary bytes.
#include "formats/readers/portable_pixmap.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TPPMGraphic)
