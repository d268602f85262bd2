/*
 * Keeps two tables, class entries and extension entries, where each extension points to its owning
 * class entry and each class entry counts the extensions that point to it. A class entry is
 * created by the first extension that names its class and removed once its count drops to zero.
 * Each registration and unregistration is passed on to the picture container. GetGraphicFilter
 * builds file-dialog strings from both tables, and GraphicFromContent probes classes in class-list
 * order. InitializeFileFormats and FinalizeFileFormats are counted by startupCount, and shut-down
 * removes the readers before the list's destructor clears what is left.
 */
#include "formats/file_format_list.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "readers/content_tests.h"
#include "readers/icon.h"
#include "readers/jpeg/jpeg_image.h"
#include "readers/metafile/metafile.h"
#include "platform/image/picture.h"
#include "platform/system/stream.h"
#include "readers/alias_wavefront.h"
#include "readers/autodesk.h"
#include "readers/dr_halo.h"
#include "readers/eps.h"
#include "readers/paint_shop_pro.h"
#include "readers/pcx.h"
#include "readers/photo_cd.h"
#include "readers/photoshop.h"
#include "readers/png/png.h"
#include "readers/portable_pixmap.h"
#include "readers/sgi.h"
#include "readers/targa.h"
#include "readers/tiff/tiff.h"
#include "formats/format_table.h"
#include "platform/image/bitmap.h"
#include "platform/system/clipboard.h"

namespace vermaline {

namespace {

// Characters go through unsigned char because std::tolower is undefined for negative char values;
// strings of different length fail before any character is compared.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Case-insensitive order of the sorted lists of a filter.
bool LessText(const std::string& a, const std::string& b) {
    // Texts that differ only in case compare equal here, so the stable sorts keep such entries in
    // registration order.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

// For example {"jpg", "jpeg"} with "*." gives "*.jpg; *.jpeg"; an empty list gives an empty
// string, which callers use to drop a line.
std::string Join(const std::vector<std::string>& extensions, const char* prefix) {
    std::string text;
    for (const std::string& extension : extensions) {
        if (!text.empty()) text += "; ";
        text += prefix + extension;
    }
    return text;
}

// Number of InitializeFileFormats calls not yet matched by FinalizeFileFormats; only the first
// call builds the list and only the matching last call frees it.
int startupCount = 0;

} // namespace

TFileFormatList* FileFormatList = nullptr;

TFileFormatList::~TFileFormatList() { Clear(); }

// A non-empty common text replaces the description even of a class already listed. The count rises
// on every call, so each call must be matched by exactly one extension entry that points to the
// returned entry.
TClassEntry& TFileFormatList::AttachClass(TGraphicClass imageClass, const std::string& common) {
    const int32_t index = FindGraphicClass(imageClass);
    TClassEntry* entry;
    if (index >= 0) {
        entry = classes_[static_cast<size_t>(index)].get();
    } else {
        classes_.push_back(std::make_unique<TClassEntry>());
        entry = classes_.back().get();
        entry->ImageClass = imageClass;
    }
    if (!common.empty()) entry->CommonDescription = common;
    ++entry->ExtensionCount;
    return *entry;
}

// Frees the entry; any extension still pointing to it would dangle, so callers call this only once
// the count is zero or the class's extensions are gone.
void TFileFormatList::DeleteClassEntry(TClassEntry* entry) {
    std::erase_if(classes_, [&](const std::unique_ptr<TClassEntry>& c) { return c.get() == entry; });
}

void TFileFormatList::RegisterFileFormat(const std::string& extension, const std::string& common,
                                         const std::string& own, TFormatTypes types, bool replace,
                                         TGraphicClass imageClass) {
    // An empty extension is ignored without error.
    if (extension.empty()) return;
    const int32_t index = FindExtension(extension);
    TExtensionEntry* entry;
    if (index < 0) {
        extensions_.push_back(std::make_unique<TExtensionEntry>());
        entry = extensions_.back().get();
        entry->Extension = extension;
        entry->OwnDescription = own;
        entry->FormatTypes = types;
        entry->OwnerEntry = &AttachClass(imageClass, common);
    } else {
        if (!replace) RaiseGraphicErrorFmt(kReRegistration, {extension});
        entry = extensions_[static_cast<size_t>(index)].get();
        TClassEntry* old = entry->OwnerEntry;
        // Re-pointing to the same class changes nothing in the table; the own description and
        // format types are not updated on replace. The old entry is released only after the
        // extension points elsewhere.
        if (old->ImageClass != imageClass) {
            entry->OwnerEntry = &AttachClass(imageClass, common);
            if (--old->ExtensionCount == 0) DeleteClassEntry(old);
        }
    }
    const TClassEntry& owner = *entry->OwnerEntry;
    // Every successful call is forwarded, with the extension's own text or, when that is empty,
    // its class's common text.
    TPicture::RegisterFileFormat(extension, own.empty() ? owner.CommonDescription : own, owner.ImageClass->ClassName,
                                 owner.ImageClass->Create);
}

void TFileFormatList::UnregisterFileFormat(const std::string& extension, TGraphicClass imageClass) {
    if (!extension.empty()) {
        const int32_t index = FindExtension(extension);
        if (index < 0) return;
        TClassEntry* owner = extensions_[static_cast<size_t>(index)]->OwnerEntry;
        // The class leaves the picture container only with its last extension; imageClass is not
        // consulted on this path.
        if (--owner->ExtensionCount == 0) {
            TPicture::UnregisterGraphicClass(owner->ImageClass->ClassName);
            DeleteClassEntry(owner);
        }
        extensions_.erase(extensions_.begin() + index);
        return;
    }
    const int32_t classIndex = FindGraphicClass(imageClass);
    if (classIndex < 0) return;
    TClassEntry* owner = classes_[static_cast<size_t>(classIndex)].get();
    // Walks backwards so that erasing does not shift entries still to be visited, and stops as
    // soon as the class has no extensions left.
    for (size_t i = extensions_.size(); i-- > 0 && owner->ExtensionCount > 0;) {
        if (extensions_[i]->OwnerEntry != owner) continue;
        extensions_.erase(extensions_.begin() + static_cast<std::ptrdiff_t>(i));
        --owner->ExtensionCount;
    }
    TPicture::UnregisterGraphicClass(owner->ImageClass->ClassName);
    DeleteClassEntry(owner);
}

// Linear search with case-insensitive matching; the first match wins.
int32_t TFileFormatList::FindExtension(const std::string& extension) const {
    for (size_t i = 0; i < extensions_.size(); ++i)
        if (SameText(extensions_[i]->Extension, extension)) return static_cast<int32_t>(i);
    return -1;
}

int32_t TFileFormatList::FindGraphicClass(TGraphicClass imageClass) const {
    for (size_t i = 0; i < classes_.size(); ++i)
        if (classes_[i]->ImageClass == imageClass) return static_cast<int32_t>(i);
    return -1;
}

std::string TFileFormatList::GetDescription(TGraphicClass imageClass) const {
    const int32_t index = FindGraphicClass(imageClass);
    return index < 0 ? std::string() : classes_[static_cast<size_t>(index)]->CommonDescription;
}

void TFileFormatList::GetExtensionList(std::vector<std::string>& list) const {
    list.clear();
    for (const auto& entry : extensions_) list.push_back(entry->Extension);
}

std::string TFileFormatList::GetGraphicFilter(TFormatTypes types, TFilterSortType sortType, TFilterOptions options,
                                              TGraphicClass imageClass) const {
    // Empty types stand for all five kinds of format.
    if (types.Empty())
        types = {TFormatType::ftAnimation, TFormatType::ftLayered, TFormatType::ftMultiImage, TFormatType::ftRaster,
                 TFormatType::ftVector};
    const bool sortDescriptions = sortType == TFilterSortType::fstBoth || sortType == TFilterSortType::fstDescription;
    const bool sortExtensions = sortType == TFilterSortType::fstBoth || sortType == TFilterSortType::fstExtension;
    const bool includeAll = options.Contains(TFilterOption::foIncludeAll);

    struct Description {
        std::string Text;
        std::string Extensions;  // "*.a; *.b"
    };
    std::vector<Description> descriptions;
    std::vector<std::string> allExtensions;
    const auto sortList = [&](std::vector<std::string>& list) {
        if (sortExtensions) std::stable_sort(list.begin(), list.end(), LessText);
    };

    // Compact form: one line per class, in class order, holding all of its extensions of the
    // requested kinds. The "all images" list takes them before the group is sorted.
    if (options.Contains(TFilterOption::foCompact)) {
        for (const auto& owner : classes_) {
            if (imageClass != nullptr && owner->ImageClass != imageClass) continue;
            std::vector<std::string> group;
            for (const auto& entry : extensions_)
                if (entry->OwnerEntry == owner.get() && entry->FormatTypes.Intersects(types)) group.push_back(entry->Extension);
            if (includeAll) allExtensions.insert(allExtensions.end(), group.begin(), group.end());
            sortList(group);
            const std::string joined = Join(group, "*.");
            // A class with no matching extension adds no line.
            if (!joined.empty()) descriptions.push_back({owner->CommonDescription, joined});
        }
    } else {
        // Full form: one line per extension, with its own text or its class's common text.
        for (const auto& entry : extensions_) {
            if (imageClass != nullptr && entry->OwnerEntry->ImageClass != imageClass) continue;
            if (!entry->FormatTypes.Intersects(types)) continue;
            const std::string& text = entry->OwnDescription.empty() ? entry->OwnerEntry->CommonDescription : entry->OwnDescription;
            descriptions.push_back({text, "*." + entry->Extension});
            if (includeAll) allExtensions.push_back(entry->Extension);
        }
    }
    if (sortDescriptions)
        std::stable_sort(descriptions.begin(), descriptions.end(),
                         [](const Description& a, const Description& b) { return LessText(a.Text, b.Text); });
    sortList(allExtensions);

    std::string filter;
    // The "all images" line always comes first, e.g. "Toutes les images|*.bmp; *.png|".
    if (includeAll && !allExtensions.empty()) filter = std::string(kAllImages) + "|" + Join(allExtensions, "*.") + "|";
    const bool withExtension = options.Contains(TFilterOption::foIncludeExtension);
    for (const Description& d : descriptions) {
        filter += d.Text;
        if (withExtension) filter += " (" + d.Extensions + ")";
        filter += "|" + d.Extensions + "|";
    }
    // Removes the trailing '|'. For example, a single PNG line with the extension option gives
    // "PNG (*.png)|*.png".
    if (!filter.empty()) filter.pop_back();
    return filter;
}

TGraphicClass TFileFormatList::GraphicFromExtension(const std::string& text) const {
    // Splits at the first dot: "photo.jpg" gives "jpg", ".png" gives "png", and "a.tar.gz" gives
    // "tar.gz".
    const size_t dot = text.find('.');
    const int32_t index = FindExtension(dot == std::string::npos ? text : text.substr(dot + 1));
    return index < 0 ? nullptr : extensions_[static_cast<size_t>(index)]->OwnerEntry->ImageClass;
}

TGraphicClass TFileFormatList::GraphicFromContent(const std::string& fileName) const {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    return GraphicFromContent(stream);
}

TGraphicClass TFileFormatList::GraphicFromContent(TStream& stream) const {
    // Only classes that derive from the Vantor graphic base are probed. The first class in
    // class-list order that accepts the stream wins, so registration order decides between formats
    // that accept the same data.
    for (const auto& owner : classes_)
        if (owner->ImageClass->InheritsFromVantorGraphic() && owner->ImageClass->CanLoad(stream)) return owner->ImageClass;
    return nullptr;
}

void TFileFormatList::Clear() {
    // Classes leave the picture container while their entries still exist, since ClassName is read
    // through each entry.
    for (const auto& owner : classes_) TPicture::UnregisterGraphicClass(owner->ImageClass->ClassName);
    extensions_.clear();
    classes_.clear();
}

void RegisterFormats(TFileFormatList& list, std::span<const TFormatRegistration> registrations) {
    for (const TFormatRegistration& row : registrations) {
        for (const TExtensionRegistration& extension : row.Extensions)
            list.RegisterFileFormat(extension.Extension, row.Common, extension.Own, row.Types, false, row.ImageClass);
        // Weak content tests are not given to the picture container, which then goes by the
        // extension for those formats.
        if (row.ContentTest != nullptr && row.ContentDecides)
            TPicture::RegisterContentTest(row.ImageClass->ClassName, row.ContentTest);
        if (row.ClipboardFormat != nullptr)
            TPicture::RegisterClipboardFormat(RegisterClipboardFormat(row.ClipboardFormat), row.ImageClass->ClassName,
                                              row.ImageClass->Create);
    }
}

void InitializeFileFormats() {
    // Post-increment: only the call that finds the count at zero continues.
    if (startupCount++ > 0) return;
    // Owned from here to FinalizeFileFormats, like the module it belongs to; a list still alive at
    // exit is left to the process rather than cleared after the picture container is gone.
    FileFormatList = std::make_unique<TFileFormatList>().release();
    RegisterFormats(*FileFormatList, FormatTable());
    TIcon::SetPngDecoder(LoadPngImage);
}

void FinalizeFileFormats() {
    // A call without a matching initialisation does nothing, and the count never goes below zero.
    if (startupCount == 0 || --startupCount > 0) return;
    // The readers leave first, each with all its extensions, then the bitmap's second names; the
    // list's destructor unregisters what remains (the platform's classes and GIF).
    std::vector<TGraphicClass> readers;
    // The readers are collected first because unregistering a class erases its entry from the very
    // list being walked.
    for (const auto& owner : FileFormatList->Classes())
        if (owner->ImageClass->InheritsFromVantorGraphic()) readers.push_back(owner->ImageClass);
    for (TGraphicClass reader : readers) FileFormatList->UnregisterFileFormat("", reader);
    // Only these two bitmap extensions are removed here; the bitmap class keeps its other
    // extensions until the destructor.
    FileFormatList->UnregisterFileFormat("rle", GraphicClassOf<TBitmap>());
    FileFormatList->UnregisterFileFormat("dib", GraphicClassOf<TBitmap>());
    // The global becomes null before the list is destroyed. The destructor's Clear then
    // unregisters the remaining classes when the unique_ptr goes out of scope.
    std::unique_ptr<TFileFormatList> list(std::exchange(FileFormatList, nullptr));
}

} // namespace vermaline
