// libFuzzer target: the Autodesk cel/pic reader over arbitrary bytes.
#include "readers/autodesk.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TAutodeskGraphic)
