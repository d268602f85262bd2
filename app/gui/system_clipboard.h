#pragma once
// The platform clipboard backed by the system clipboard: "GIF Image" travels as image/gif, the
// bitmap format as image/bmp with the picture itself for programs that paste images, and every
// other registered format under a MIME type of its own.
#include "platform/system/clipboard.h"

class QString;

namespace vermaline::gui {

class TSystemClipboard : public TClipboard {
public:
    bool HasFormat(unsigned format) const override;
    std::vector<uint8_t> GetData(unsigned format) const override;
    void SetData(unsigned format, const std::vector<uint8_t>& data) override;
    bool AddData(unsigned format, const std::vector<uint8_t>& data) override;
    void Clear() override;

    // The MIME type a format travels as.
    static QString MimeType(unsigned format);
};

} // namespace vermaline::gui
