#pragma once
// DOS Encapsulated PostScript (.eps) with a TIFF preview: a 30-byte binary header (magic
// C5 D0 D3 C6, then offsets and lengths of the PostScript, metafile and TIFF sections) before the
// sections. The preview is what is loaded; the PostScript is not interpreted.
#include <string>

#include "readers/tiff/tiff.h"

namespace vermaline {

class TEPSGraphic : public TTIFFGraphic {
public:
    const char* ClassName() const override { return "TEPSGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TEPSGraphic>(); }

    // True when more than 30 bytes remain, the magic matches and the header places a non-empty
    // TIFF section after itself. The stream is left where it was.
    static bool CanLoad(TStream& stream);
    static bool CanLoad(const std::string& fileName) { return CanLoadFile<TEPSGraphic>(fileName); }

    // The TIFF preview's properties (its first image for index 0); false without a preview.
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    // Loads the TIFF preview; a wrong magic raises vsInvalidImage with "EPS", the preview's
    // errors are the TIFF reader's.
    void LoadFromStream(TStream& stream) override;
};

} // namespace vermaline
