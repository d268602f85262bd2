/*
 * libFuzzer target: the TSGIGraphic reader over arbitrary bytes, through FuzzReader.
 */
#include "readers/sgi.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TSGIGraphic)
