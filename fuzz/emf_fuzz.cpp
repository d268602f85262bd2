// Enhanced metafiles over arbitrary bytes (see reader_fuzz.h): loaded, played onto a bitmap and
// saved in the other metafile format. Windows metafiles have their own target.
#include "readers/metafile/emf_format.h"
#include "readers/metafile/metafile.h"
#include "fuzz/reader_fuzz.h"

VERMALINE_READER_FUZZ(vermaline::TMetafile, .Accept = [](std::span<const uint8_t> data) { return vermaline::IsEmf(data); },
                      .Exercise = [](vermaline::TMetafile& metafile) { metafile.SetEnhanced(false); })
