#pragma once
// The metafile outputs (".wmf" and ".emf"): the finished picture wrapped in a platform metafile,
// as a bitmap record, or as the source's own drawing records when the source is a metafile.
#include "writers/output_options.h"
#include "writers/target_size.h"

namespace vermaline {

class TStream;
struct TFinishedPicture;

// The metafile's width and height: the dialog's fields (the target size when they are absent). Fields that are not integers raise EConvertError; a
// frame without area raises kInvalidTargetSize.
TTargetSize MetafileFrame(TTargetSize size, const TMetafileOptions& options);

// Records the picture (its records, else its bitmap) into (0, 0, size) of a metafile of
// MetafileFrame's size, with the options' creator and description only when the dialog was
// accepted, and writes it as an enhanced metafile, or a plain one when not enhanced.
void WriteMetafileOutput(TFinishedPicture& picture, const TMetafileOptions& options, bool accepted, bool enhanced,
                         TStream& stream);

} // namespace vermaline
