/*
 * libFuzzer target: the TPSDGraphic reader over arbitrary bytes, through FuzzReader.
 */
#include "readers/photoshop.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TPSDGraphic)
