/*
 * Keeps one process-wide registry of graphic classes, keyed by file extension, by content test and
 * by clipboard format, and uses it to create the TGraphic that a TPicture then owns. All registry
 * access goes through one mutex. Lookups copy the factory or a snapshot out under the lock and
 * call it after releasing it, so factories and tests run unlocked. Loading a file first asks the
 * content tests whether another class than the extension's claims it, then falls back to the
 * extension. The picture forwards change and progress notifications from the graphic it holds.
 */
#include "platform/image/picture.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "base/exceptions.h"
#include "platform/system/file_names.h"
#include "platform/system/stream.h"

namespace vermaline {

namespace {

struct ClipboardRegistration {
    unsigned Format;
    std::string ClassName;
    TGraphicFactory Factory;
};

struct ContentTestRegistration {
    std::string ClassName;
    TContentTest Test;
};

// Each vector is read or changed only while mutex is held.
struct Registry {
    std::mutex mutex;
    std::vector<TFileFormat> formats;
    std::vector<ContentTestRegistration> contentTests;  // in order of registration
    std::vector<ClipboardRegistration> clipboard;
};

// Created on first use, so registrations made while other files' statics are initialised find it
// ready.
Registry& Table() {
    static Registry registry;
    return registry;
}

// Drops one leading dot and lowercases, so ".JPG", "Jpg" and "jpg" all give the key "jpg".
std::string Normalise(std::string extension) {
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  const std::string& className, TGraphicFactory factory) {
    Registry& r = Table();
    std::lock_guard lock(r.mutex);
    const std::string key = Normalise(extension);
    // One entry per normalised extension: registering it again replaces description, class and
    // factory in place.
    auto it = std::find_if(r.formats.begin(), r.formats.end(), [&](const TFileFormat& f) { return f.Extension == key; });
    TFileFormat format{key, description, className, std::move(factory)};
    if (it != r.formats.end())
        *it = std::move(format);
    else
        r.formats.push_back(std::move(format));
}

void TPicture::RegisterContentTest(const std::string& className, TContentTest test) {
    Registry& r = Table();
    std::lock_guard lock(r.mutex);
    // A class registered again keeps its place, and that order decides which test wins in
    // FactoryByContent.
    auto it = std::find_if(r.contentTests.begin(), r.contentTests.end(),
                           [&](const ContentTestRegistration& c) { return c.ClassName == className; });
    if (it != r.contentTests.end())
        it->Test = test;
    else
        r.contentTests.push_back({className, test});
}

void TPicture::UnregisterGraphicClass(const std::string& className) {
    Registry& r = Table();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.formats, [&](const TFileFormat& f) { return f.ClassName == className; });
    std::erase_if(r.contentTests, [&](const ContentTestRegistration& c) { return c.ClassName == className; });
    std::erase_if(r.clipboard, [&](const ClipboardRegistration& c) { return c.ClassName == className; });
}

void TPicture::RegisterClipboardFormat(unsigned format, const std::string& className, TGraphicFactory factory) {
    Registry& r = Table();
    std::lock_guard lock(r.mutex);
    // Each format number keeps only its newest registration.
    std::erase_if(r.clipboard, [&](const ClipboardRegistration& c) { return c.Format == format; });
    r.clipboard.push_back({format, className, std::move(factory)});
}

const TFileFormat* TPicture::FindFileFormat(const std::string& extension) {
    Registry& r = Table();
    std::lock_guard lock(r.mutex);
    const std::string key = Normalise(extension);
    auto it = std::find_if(r.formats.begin(), r.formats.end(), [&](const TFileFormat& f) { return f.Extension == key; });
    return it == r.formats.end() ? nullptr : &*it;
}

std::vector<TFileFormat> TPicture::FileFormats() {
    Registry& r = Table();
    std::lock_guard lock(r.mutex);
    return r.formats;
}

bool TPicture::SupportsClipboardFormat(unsigned format) {
    Registry& r = Table();
    std::lock_guard lock(r.mutex);
    return std::any_of(r.clipboard.begin(), r.clipboard.end(), [&](const ClipboardRegistration& c) { return c.Format == format; });
}

std::unique_ptr<TGraphic> TPicture::CreateForExtension(const std::string& extension) {
    TGraphicFactory factory;
    {
        Registry& r = Table();
        std::lock_guard lock(r.mutex);
        const std::string key = Normalise(extension);
        auto it = std::find_if(r.formats.begin(), r.formats.end(), [&](const TFileFormat& f) { return f.Extension == key; });
        if (it == r.formats.end()) {
            std::string shown = extension;
            if (!shown.empty() && shown.front() == '.') shown.erase(0, 1);
            // The message shows the extension as given, without its dot but in its own case.
            throw EInvalidGraphic(Format(messages::kUnknownExtension, shown.c_str()));
        }
        // Copied so the factory runs after the lock is released; the mutex is not recursive, so a
        // factory that used the registry while it was held would deadlock.
        factory = it->Factory;
    }
    return factory();
}

namespace {

// The factory of the class whose content test accepts the file, when the class registered for
// the extension has a content test that refuses it (or none, or there is no such class); null
// when the extension decides.
TGraphicFactory FactoryByContent(const std::string& fileName, const std::string& extension) {
    std::vector<TFileFormat> formats;
    std::vector<ContentTestRegistration> tests;
    {
        Registry& r = Table();
        std::lock_guard lock(r.mutex);
        // A snapshot, so the tests open and read the file without holding the lock.
        formats = r.formats;
        tests = r.contentTests;
    }
    const std::string key = Normalise(extension);
    const auto own = std::find_if(formats.begin(), formats.end(), [&](const TFileFormat& f) { return f.Extension == key; });
    std::unique_ptr<TFileStream> stream;
    try {
        stream = std::make_unique<TFileStream>(fileName, TFileMode::fmOpenRead);
    } catch (const Exception&) {
        return nullptr;  // the class of the extension reports why the file cannot be read
    }
    const auto accepts = [&](const ContentTestRegistration& c) {
        // Each test starts at the beginning of the file, whatever the previous one read.
        stream->SetPosition(0);
        return c.Test(*stream);
    };
    if (own != formats.end()) {
        const auto ownTest = std::find_if(tests.begin(), tests.end(),
                                          [&](const ContentTestRegistration& c) { return c.ClassName == own->ClassName; });
        // The class the extension names accepts the file, so the extension decides.
        if (ownTest != tests.end() && accepts(*ownTest)) return nullptr;
    }
    // Other classes are tried in registration order; the first whose test accepts and that has a
    // registered file format wins. A class with a test but no file format is passed over.
    for (const ContentTestRegistration& c : tests) {
        if (own != formats.end() && c.ClassName == own->ClassName) continue;
        if (!accepts(c)) continue;
        const auto format = std::find_if(formats.begin(), formats.end(), [&](const TFileFormat& f) { return f.ClassName == c.ClassName; });
        if (format != formats.end()) return format->Factory;
    }
    return nullptr;
}

} // namespace

bool TPicture::RecognisesContent(const std::string& fileName) {
    try {
        return FactoryByContent(fileName, "") != nullptr;
    } catch (const std::exception&) {
        return false;   // a file shorter than a test reads
    }
}

std::unique_ptr<TGraphic> TPicture::CreateForFile(const std::string& fileName) {
    const std::string extension = ExtractFileExt(fileName);
    const TGraphicFactory byContent = FactoryByContent(fileName, extension);
    // When no other class claims the content, an unregistered extension throws EInvalidGraphic
    // here.
    return byContent ? byContent() : CreateForExtension(extension);
}

void TPicture::LoadFromFile(const std::string& fileName) {
    // If loading throws, the picture keeps its previous graphic, since SetGraphic is reached only
    // on success.
    std::unique_ptr<TGraphic> graphic = CreateForFile(fileName);
    // Set before loading so that progress and warnings during the load reach this picture's
    // handlers.
    graphic->OnProgress = OnProgress;
    graphic->OnWarning = OnWarning;
    graphic->LoadFromFile(fileName);
    SetGraphic(std::move(graphic));
}

void TPicture::LoadFromClipboardFormat(unsigned format, const std::vector<uint8_t>& data) {
    TGraphicFactory factory;
    {
        Registry& r = Table();
        std::lock_guard lock(r.mutex);
        auto it = std::find_if(r.clipboard.begin(), r.clipboard.end(), [&](const ClipboardRegistration& c) { return c.Format == format; });
        if (it == r.clipboard.end()) throw EInvalidGraphic(messages::kInvalidBitmap);
        factory = it->Factory;
    }
    std::unique_ptr<TGraphic> graphic = factory();
    graphic->LoadFromClipboardFormat(format, data);
    SetGraphic(std::move(graphic));
}

TPicture::~TPicture() { ReleaseGraphic(); }

void TPicture::ReleaseGraphic() {
    if (!graphic_) return;
    // The graphic's OnChange captures this picture; clearing it first keeps the graphic from
    // calling back into the picture while it is destroyed.
    graphic_->OnChange = nullptr;
    graphic_->OnProgress = nullptr;
    graphic_.reset();
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
    ReleaseGraphic();
    graphic_ = std::move(graphic);
    if (graphic_) {
        graphic_->OnProgress = OnProgress;
        // Reports the graphic's own changes as changes of the picture.
        graphic_->OnChange = [this](TGraphic&) {
            if (OnChange && graphic_) OnChange(*graphic_);
        };
    }
    // One notification for the swap itself; setting no graphic stays silent.
    if (OnChange && graphic_) OnChange(*graphic_);
}

} // namespace vermaline
