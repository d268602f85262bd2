#pragma once
// The metafile outputs (".wmf" and ".emf"): the finished picture wrapped in a platform metafile,
// as a bitmap record, or as the source's own drawing records when the source is a metafile.
#include "app/conversion_options.h"
#include "app/target_size.h"

namespace vermaline {

class TStream;
struct TFinishedPicture;

// The metafile's width and height: the dialog's fields whether or not it was accepted (the
// target size when the fields are absent). Fields that are not integers raise EConvertError; a
// frame without area raises kInvalidTargetSize.
TTargetSize MetafileFrame(TTargetSize size, const TConversionOptions& options);

// Records the picture (its records, else its bitmap) into (0, 0, size) of a metafile of
// MetafileFrame's size, with the creator and description only when the dialog was accepted,
// and writes it: format index 2 a plain metafile, any other an enhanced one.
void WriteMetafileOutput(TFinishedPicture& picture, const TConversionOptions& options, TStream& stream);

} // namespace vermaline
