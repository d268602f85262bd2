// Windows metafiles over arbitrary bytes (see reader_fuzz.h): loaded, played onto a bitmap and
// saved in the other metafile format. Enhanced metafiles have their own target.
#include "readers/metafile/metafile.h"
#include "readers/metafile/wmf_format.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TMetafile, .Accept = [](std::span<const uint8_t> data) { return vermaline::IsWmf(data); },
                      .Exercise = [](vermaline::TMetafile& metafile) { metafile.SetEnhanced(true); })
