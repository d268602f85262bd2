#pragma once
// Application extensions: the base with its identifier registry, the loop extension
// ("NETSCAPE2.0", also read from "ANIMEXTS1.0") and any other application's data kept as it is.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_extensions.h"

namespace vermaline {

class TGIFApplicationExtension : public TGIFExtension {
public:
    explicit TGIFApplicationExtension(TGIFSubImage& frame) : TGIFExtension(frame) {}
    // Chooses the class by the identifier; unregistered identifiers and block sizes other than
    // 11 are kept as unknown application data.
    static const TGIFExtensionClass& Class();
    static void RegisterExtension(const TGIFApplicationRec& identifier, const TGIFExtensionClass& cls);

    uint8_t GetExtensionType() const override { return bsApplicationExtension; }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    virtual void SaveData(TStream& stream) = 0;
    virtual void LoadData(TStream& stream) = 0;

    TGIFApplicationRec& Rec() { return rec_; }
    const TGIFApplicationRec& Rec() const { return rec_; }
    std::string GetIdentifier() const { return std::string(rec_.Identifier.data(), rec_.Identifier.size()); }
    void SetIdentifier(const std::string& text);
    std::string GetAuthentication() const { return std::string(rec_.Authentication.data(), rec_.Authentication.size()); }
    void SetAuthentication(const std::string& text);

private:
    TGIFApplicationRec rec_;
};

// An application's data as the blocks it came in, written back byte for byte.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
public:
    using TGIFApplicationExtension::TGIFApplicationExtension;
    static const TGIFExtensionClass& Class();
    void SaveData(TStream& stream) override;
    void LoadData(TStream& stream) override;
    std::vector<TGIFBlock> DataBlocks;
};

// How often an animation repeats (0: for ever), and an optional buffer size hint.
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
public:
    explicit TGIFAppExtNSLoop(TGIFSubImage& frame);
    static const TGIFExtensionClass& Class();
    void SaveData(TStream& stream) override;
    void LoadData(TStream& stream) override;
    uint16_t LoopCount = 0;
    uint32_t BufferSizeHint = 0;  // 0: absent
};

// An identifier record from 8 + 3 characters.
TGIFApplicationRec MakeApplicationRec(const char (&identifier)[9], const char (&authentication)[4]);

} // namespace vermaline
