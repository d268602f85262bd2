#include "app/metafile_output.h"

#include "app/output_writers.h"
#include "app/str_to_int.h"
#include "platform/system/replacing_file.h"
#include "readers/metafile/metafile.h"
#include "readers/metafile/metafile_canvas.h"
#include "platform/image/bitmap.h"

namespace vermaline {

TTargetSize MetafileFrame(TTargetSize size, const TConversionOptions& options) {
    const TMetafileOptions& m = options.Metafile;
    // The metafile's own frame, like the drawing, must have an area.
    const TTargetSize frame{m.Width ? StrToInt(*m.Width) : size.Width, m.Height ? StrToInt(*m.Height) : size.Height};
    CheckTargetSize(frame);
    return frame;
}

void WriteMetafileOutput(TFinishedPicture& picture, const TConversionOptions& options, TStream& stream) {
    const TTargetSize frame = MetafileFrame(picture.Size, options);
    TMetafile metafile;
    metafile.SetWidth(frame.Width);
    metafile.SetHeight(frame.Height);
    {
        // The canvas has no reference device; freeing it ends the recording.
        const TMetafileOptions& m = options.Metafile;
        std::unique_ptr<TMetafileCanvas> canvas =
            options.MetafileAccepted ? std::make_unique<TMetafileCanvas>(metafile, m.Author, m.Description)
                                     : std::make_unique<TMetafileCanvas>(metafile);
        const TRect rect = Rect(0, 0, picture.Size.Width, picture.Size.Height);
        // The finished bitmap is not changed again: the recording takes it over, uncopied.
        if (picture.Records) canvas->StretchDraw(rect, *picture.Records);
        else canvas->DrawSharedBitmap(rect, std::move(picture.Bitmap));
    }
    metafile.SetEnhanced(options.FormatIndex != static_cast<int>(TOutputFormat::ofWindowsMetafile));
    metafile.SaveToStream(stream);
}

} // namespace vermaline
