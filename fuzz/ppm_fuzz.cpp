// libFuzzer target: the portable pixmap reader over arbitrary bytes.
#include "readers/portable_pixmap.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TPPMGraphic)
