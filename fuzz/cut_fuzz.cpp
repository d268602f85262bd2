// libFuzzer target: the Dr. Halo reader over arbitrary bytes (loaded from a stream, so with the
// grey ramp).
#include "readers/dr_halo.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TCUTGraphic)
