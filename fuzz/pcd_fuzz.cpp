// libFuzzer target: the Photo-CD reader over arbitrary bytes.
#include "readers/photo_cd.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TPCDGraphic)
