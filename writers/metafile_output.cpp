#include "writers/metafile_output.h"

#include "base/str_to_int.h"
#include "readers/metafile/metafile.h"
#include "readers/metafile/metafile_canvas.h"
#include "platform/image/bitmap.h"
#include "writers/finished_picture.h"

namespace vermaline {

TTargetSize MetafileFrame(TTargetSize size, const TMetafileOptions& m) {
    // The metafile's own frame, like the drawing, must have an area.
    const TTargetSize frame{m.Width ? StrToInt(*m.Width) : size.Width, m.Height ? StrToInt(*m.Height) : size.Height};
    CheckTargetSize(frame);
    return frame;
}

void WriteMetafileOutput(TFinishedPicture& picture, const TMetafileOptions& options, bool accepted, bool enhanced,
                         TStream& stream) {
    const TTargetSize frame = MetafileFrame(picture.Size, options);
    TMetafile metafile;
    metafile.SetWidth(frame.Width);
    metafile.SetHeight(frame.Height);
    {
        // The canvas has no reference device; freeing it ends the recording.
        std::unique_ptr<TMetafileCanvas> canvas =
            accepted ? std::make_unique<TMetafileCanvas>(metafile, options.Author, options.Description)
                     : std::make_unique<TMetafileCanvas>(metafile);
        const TRect rect = Rect(0, 0, picture.Size.Width, picture.Size.Height);
        // The finished bitmap is not changed again: the recording takes it over, uncopied.
        if (picture.Records) canvas->StretchDraw(rect, *picture.Records);
        else canvas->DrawSharedBitmap(rect, std::move(picture.Bitmap));
    }
    metafile.SetEnhanced(enhanced);
    metafile.SaveToStream(stream);
}

} // namespace vermaline
