/*
 * libFuzzer target: the TPSPGraphic reader over arbitrary bytes, through FuzzReader.
 */
#include "readers/paint_shop_pro.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TPSPGraphic)
