// libFuzzer target: the Alias/Wavefront reader over arbitrary bytes.
#include "readers/alias_wavefront.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TRLAGraphic)
