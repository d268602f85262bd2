#include "app/metafile_output.h"

#include "app/output_writers.h"
#include "app/str_to_int.h"
#include "platform/system/replacing_file.h"
#include "readers/metafile/metafile.h"
#include "readers/metafile/metafile_canvas.h"

namespace vermaline {

void WriteMetafileOutput(TGraphic& graphic, TTargetSize size, const TConversionOptions& options,
                         const std::string& path) {
    const TMetafileOptions& m = options.Metafile;
    // The metafile's own frame, like the drawing, must have an area.
    const TTargetSize frame{m.Width ? StrToInt(*m.Width) : size.Width, m.Height ? StrToInt(*m.Height) : size.Height};
    CheckTargetSize(frame);
    TMetafile metafile;
    metafile.SetWidth(frame.Width);
    metafile.SetHeight(frame.Height);
    {
        // The canvas has no reference device; freeing it ends the recording.
        std::unique_ptr<TMetafileCanvas> canvas =
            options.MetafileAccepted ? std::make_unique<TMetafileCanvas>(metafile, m.Author, m.Description)
                                     : std::make_unique<TMetafileCanvas>(metafile);
        canvas->StretchDraw(Rect(0, 0, size.Width, size.Height), graphic);
    }
    metafile.SetEnhanced(options.FormatIndex != static_cast<int>(TOutputFormat::ofWindowsMetafile));
    TReplacingFile file(path, ReplacesExisting(options));
    metafile.SaveToStream(file.Stream());
    file.Commit();
}

} // namespace vermaline
