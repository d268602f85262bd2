// libFuzzer target: the Targa reader (and its writer, on what it read).
#include "readers/targa.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TTargaGraphic)
