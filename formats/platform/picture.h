#pragma once
// The picture container: a process-wide table from file extension to graphic class, the content
// tests of the classes whose files carry a signature, and a holder of the graphic loaded from a
// file.
#include <memory>
#include <string>
#include <vector>

#include "formats/platform/graphic.h"

namespace vermaline {

class TStream;

// Whether a stream, at its position, holds a file of a class's format; leaves the position as it
// was.
using TContentTest = bool (*)(TStream&);

struct TFileFormat {
    std::string Extension;    // lower case, without the dot
    std::string Description;
    std::string ClassName;
    TGraphicFactory Factory;
};

class TPicture {
public:
    // Registers (or replaces) the class for an extension; the extension is matched in any case.
    static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                   const std::string& className, TGraphicFactory factory);
    // Registers (or replaces) the content test of a class whose files carry a signature strong
    // enough to tell them from every other registered format's.
    static void RegisterContentTest(const std::string& className, TContentTest test);
    // Removes every extension, content test and clipboard format registered for the class.
    static void UnregisterGraphicClass(const std::string& className);
    // Registers the class that reads a clipboard format.
    static void RegisterClipboardFormat(unsigned format, const std::string& className, TGraphicFactory factory);
    // The registration for an extension (with or without the dot), or null.
    static const TFileFormat* FindFileFormat(const std::string& extension);
    // Whether the content test of a class whose content decides accepts the file (reads its
    // first bytes; false for a file that cannot be read).
    static bool RecognisesContent(const std::string& fileName);
    static std::vector<TFileFormat> FileFormats();
    static bool SupportsClipboardFormat(unsigned format);
    // A new graphic of the class registered for the extension; raises EInvalidGraphic
    // "Extension de fichier inconnue (.%s)." when there is none.
    static std::unique_ptr<TGraphic> CreateForExtension(const std::string& extension);
    // A new, empty graphic of the class LoadFromFile would load the file with.
    static std::unique_ptr<TGraphic> CreateForFile(const std::string& fileName);

    TPicture() = default;
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // Loads a file and keeps it as the current graphic: through the class registered for its
    // extension, unless that class's content test refuses the file and another class's accepts
    // it (a PNG file named .pbm is read as PNG, as other programs read it); the extension decides
    // when no content test recognises the file. On failure the previous graphic is kept and the
    // error propagates.
    void LoadFromFile(const std::string& fileName);
    void LoadFromClipboardFormat(unsigned format, const std::vector<uint8_t>& data);
    TGraphic* Graphic() const { return graphic_.get(); }
    // The current graphic, kept alive by the caller after the picture replaces or drops it (a
    // graphic the picture let go no longer reports its changes and progress to the picture).
    std::shared_ptr<TGraphic> SharedGraphic() const { return graphic_; }
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    TNotifyEvent OnChange;
    TProgressEvent OnProgress;
    // Given to each graphic this picture loads (see TGraphic::OnWarning).
    std::function<void(const std::string& message)> OnWarning;

private:
    void ReleaseGraphic();

    std::shared_ptr<TGraphic> graphic_;
};

} // namespace vermaline
