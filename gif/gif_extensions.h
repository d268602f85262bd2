#pragma once
// Extension blocks of a frame: the base with its class registry (label -> class), graphic
// control, plain text and comment. Application extensions: gif_application_extensions.h.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_item.h"

namespace vermaline {

class TGIFExtension;
class TGIFSubImage;

// What the file's label (and, for application extensions, identifier) selects: a class that can
// make an instance for a frame and may hand over to a more specific class.
struct TGIFExtensionClass {
    const char* Name;
    std::unique_ptr<TGIFExtension> (*Create)(TGIFSubImage& frame);
    // The class for the extension the stream stands on (just after the label): this class, a more
    // specific one, or none. The caller restores the stream position.
    const TGIFExtensionClass* (*FindSubExtension)(const TGIFExtensionClass& self, TStream& stream);
};

class TGIFExtension : public TGIFItem {
public:
    explicit TGIFExtension(TGIFSubImage& frame);
    TGIFSubImage& OwnerFrame() const { return frame_; }

    virtual uint8_t GetExtensionType() const = 0;
    TGIFVersion GetVersion() const override { return TGIFVersion::gv89a; }
    // Reads "!" and the label and checks them against this class.
    void LoadFromStream(TStream& stream) override;
    // Writes "!" and the label.
    void SaveToStream(TStream& stream) override;

    static void RegisterExtension(uint8_t label, const TGIFExtensionClass& cls);
    // The class for the extension whose label follows in the stream; none when the label is
    // missing or not registered. The stream position is left where it was.
    static const TGIFExtensionClass* FindExtension(TStream& stream);
    // The base class operation: the class itself.
    static const TGIFExtensionClass* SameClass(const TGIFExtensionClass& self, TStream& stream);

private:
    TGIFSubImage& frame_;
};

class TGIFGraphicControlExtension : public TGIFExtension {
public:
    explicit TGIFGraphicControlExtension(TGIFSubImage& frame);
    ~TGIFGraphicControlExtension() override;
    static const TGIFExtensionClass& Class();

    uint8_t GetExtensionType() const override { return bsGraphicControlExtension; }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    TGIFGCERec& Rec() { return rec_; }
    const TGIFGCERec& Rec() const { return rec_; }
    bool GetTransparent() const { return (rec_.PackedFields & 0x01) != 0; }
    void SetTransparent(bool value);
    uint8_t GetTransparentColorIndex() const { return rec_.TransparentColorIndex; }
    void SetTransparentColorIndex(uint8_t index);
    TColor GetTransparentColor() const;
    void SetTransparentColor(TColor color);
    uint16_t GetDelay() const { return rec_.DelayTime; }
    void SetDelay(uint16_t value) { rec_.DelayTime = value; }
    bool GetUserInput() const { return (rec_.PackedFields & 0x02) != 0; }
    void SetUserInput(bool value);
    TDisposalMethod GetDisposal() const;
    void SetDisposal(TDisposalMethod value);

private:
    TGIFGCERec rec_;
};

class TGIFTextExtension : public TGIFExtension {
public:
    using TGIFExtension::TGIFExtension;
    static const TGIFExtensionClass& Class();

    uint8_t GetExtensionType() const override { return bsPlainTextExtension; }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    TGIFPlainTextExtensionRec& Rec() { return rec_; }
    const TGIFPlainTextExtensionRec& Rec() const { return rec_; }
    std::vector<std::string> TextLines;

    // 1 left, 2 top, 3 width, 4 height of the text grid; 0 for others.
    uint16_t GetBounds(int i) const;
    void SetBounds(int i, uint16_t value);
    // 1 cell width, 2 cell height.
    uint8_t GetCharWidthHeight(int i) const;
    void SetCharWidthHeight(int i, uint8_t value);
    // 1 foreground, 2 background.
    uint8_t GetColorIndex(int i) const;
    void SetColorIndex(int i, uint8_t value);
    TColor GetForegroundColor() const;
    void SetForegroundColor(TColor color);
    TColor GetBackgroundColor() const;
    void SetBackgroundColor(TColor color);

private:
    TGIFPlainTextExtensionRec rec_;
};

class TGIFCommentExtension : public TGIFExtension {
public:
    using TGIFExtension::TGIFExtension;
    static const TGIFExtensionClass& Class();

    uint8_t GetExtensionType() const override { return bsCommentExtension; }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    std::vector<std::string> TextLines;
};

} // namespace vermaline
