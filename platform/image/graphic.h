#pragma once
// The abstract graphic every image class derives from.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/image/graphics_types.h"
#include "platform/image/palette.h"

namespace vermaline {

class TCanvas;
class TStream;

enum class TProgressStage : uint8_t { psStarting, psRunning, psEnding };

class TGraphic;
using TProgressEvent = std::function<void(TGraphic& sender, TProgressStage stage, uint8_t percentDone,
                                          bool redrawNow, const TRect& rect, const std::string& message)>;
using TNotifyEvent = std::function<void(TGraphic& sender)>;

class TGraphic {
public:
    TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;
    virtual ~TGraphic() = default;

    // Copies source into this graphic; raises EConvertError when the classes do not convert.
    virtual void Assign(const TGraphic& source);
    // A new, empty graphic of the same class.
    virtual std::unique_ptr<TGraphic> NewInstance() const = 0;
    // Draws the graphic scaled into rect (nothing when rect has no area).
    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
    virtual bool Equals(const TGraphic& other) const;
    virtual bool Empty() const = 0;
    virtual int Height() const = 0;
    virtual int Width() const = 0;
    virtual HPALETTE Palette() const { return nullptr; }
    virtual void SetHeight(int height) = 0;
    virtual void SetPalette(HPALETTE) {}
    virtual void SetWidth(int width) = 0;
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    // Clipboard exchange: the bytes held on the clipboard under a registered format.
    virtual void LoadFromClipboardFormat(unsigned format, const std::vector<uint8_t>& data);
    virtual std::vector<uint8_t> SaveToClipboardFormat(unsigned format);
    // Class name, as used in conversion messages.
    virtual const char* ClassName() const = 0;

    // How the stored picture is turned relative to the upright one (1 to 8, as EXIF says; see
    // orientation.h). 1 unless the file records otherwise.
    virtual int Orientation() const { return 1; }
    // The ICC profile the file embeds for its colours (empty: none, the colours are sRGB).
    virtual std::span<const uint8_t> ColorProfile() const { return {}; }
    // The file's EXIF block as JPEG stores it in APP1 ("Exif\0\0" first; empty: none).
    virtual std::span<const uint8_t> ExifData() const { return {}; }

    virtual bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool value);

    // Loads through a file stream; virtual for formats that read companion files beside it.
    virtual void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

    bool PaletteModified = false;
    TNotifyEvent OnChange;
    TProgressEvent OnProgress;
    // Problems that do not stop a load (data ending early): the picture is complete as far as the
    // data goes. Loads run unattended, so nothing waits for an answer.
    std::function<void(const std::string& message)> OnWarning;

    // Raises the change notification.
    virtual void Changed();
    void Progress(TProgressStage stage, uint8_t percentDone, bool redrawNow, const TRect& rect,
                  const std::string& message);

protected:
    [[noreturn]] void RaiseCannotAssign(const TGraphic& source) const;

private:
    bool transparent_ = false;
};

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

} // namespace vermaline
