// libFuzzer target: the PCX reader over arbitrary bytes must load or raise, nothing else.
#include "readers/pcx.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TPCXGraphic)
