#pragma once
// The format registry: which image class reads which file extension. It keeps its own ordered
// table of extensions, classes, descriptions and kinds of format, passes every registration on to
// the picture container, and answers the queries of file dialogs and content probing.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/enum_set.h"
#include "readers/vantor_graphic.h"
#include "platform/image/picture.h"

namespace vermaline {

enum class TFormatType : uint8_t { ftAnimation, ftLayered, ftMultiImage, ftRaster, ftVector };
using TFormatTypes = TEnumSet<TFormatType>;

enum class TFilterSortType : uint8_t { fstNone, fstBoth, fstDescription, fstExtension };
enum class TFilterOption : uint8_t { foCompact, foIncludeAll, foIncludeExtension };
using TFilterOptions = TEnumSet<TFilterOption>;

inline constexpr const char* kReRegistration = "Tentative de réenregistrement des fichiers %s.";
inline constexpr const char* kAllImages = "Toutes les images";

struct TClassEntry {
    TGraphicClass ImageClass = nullptr;
    std::string CommonDescription;
    int32_t ExtensionCount = 0;
};

struct TExtensionEntry {
    std::string Extension;
    std::string OwnDescription;
    TFormatTypes FormatTypes;
    TClassEntry* OwnerEntry = nullptr;
};

class TFileFormatList {
public:
    TFileFormatList() = default;
    // Clears the list, unregistering every listed class from the picture container.
    ~TFileFormatList();
    TFileFormatList(const TFileFormatList&) = delete;
    TFileFormatList& operator=(const TFileFormatList&) = delete;

    // Adds an extension (or, with replace, re-points it to another class) and registers it with
    // the picture container. A listed extension without replace raises EInvalidGraphic
    // "Tentative de réenregistrement des fichiers %s.".
    void RegisterFileFormat(const std::string& extension, const std::string& common, const std::string& own,
                            TFormatTypes types, bool replace, TGraphicClass imageClass);
    // Removes one extension, or with an empty extension every extension of the class.
    void UnregisterFileFormat(const std::string& extension, TGraphicClass imageClass);

    // Index in the extension list (any case), or -1.
    int32_t FindExtension(const std::string& extension) const;
    // Index in the class list, or -1.
    int32_t FindGraphicClass(TGraphicClass imageClass) const;
    // The class's common description, or "" for a class that is not listed.
    std::string GetDescription(TGraphicClass imageClass) const;
    // Every registered extension in registration order (list is cleared first).
    void GetExtensionList(std::vector<std::string>& list) const;
    // A file-dialog filter ("description|*.ext|…"); empty types stand for all types, a null class
    // for every class.
    std::string GetGraphicFilter(TFormatTypes types, TFilterSortType sortType, TFilterOptions options,
                                 TGraphicClass imageClass) const;
    // The class of the extension after the first dot of text (the whole text without one), or null.
    TGraphicClass GraphicFromExtension(const std::string& text) const;
    // The first class, in class-list order, whose content test accepts the data; the platform's
    // own classes are never probed. Null when none does.
    TGraphicClass GraphicFromContent(const std::string& fileName) const;
    TGraphicClass GraphicFromContent(TStream& stream) const;
    // Empties both lists, unregistering every listed class from the picture container.
    void Clear();

    const std::vector<std::unique_ptr<TClassEntry>>& Classes() const { return classes_; }
    const std::vector<std::unique_ptr<TExtensionEntry>>& Extensions() const { return extensions_; }

private:
    TClassEntry& AttachClass(TGraphicClass imageClass, const std::string& common);
    void DeleteClassEntry(TClassEntry* entry);

    std::vector<std::unique_ptr<TClassEntry>> classes_;
    std::vector<std::unique_ptr<TExtensionEntry>> extensions_;
};

// One line of a registration table: a class, its family text and kinds of format, and its
// extensions in registration order, each with its own text ("" for the family text).
struct TExtensionRegistration {
    const char* Extension;
    const char* Own = "";
};
struct TFormatRegistration {
    TGraphicClass ImageClass;
    const char* Common;
    TFormatTypes Types;
    std::vector<TExtensionRegistration> Extensions;
    // The format's signature test, which leaves the stream where it was; null on a line that
    // only adds extensions to a class an earlier line gave its test.
    TContentTest ContentTest = nullptr;
    // Whether that test is a signature strong enough to overrule a file's extension in the
    // picture container (formats whose test is a plausibility check of a few bytes that other
    // formats' files may hold leave the choice to the extension).
    bool ContentDecides = true;
    // The name of the clipboard format that carries the class's files, or null.
    const char* ClipboardFormat = nullptr;
};

// Registers every extension of the table in order, without replacing; gives the picture
// container the content tests that decide, in table order (the order it tries them in), and the
// clipboard formats.
void RegisterFormats(TFileFormatList& list, std::span<const TFormatRegistration> registrations);

// The process-wide registry, from InitializeFileFormats to FinalizeFileFormats (null outside).
extern TFileFormatList* FileFormatList;

// The module's start-up: creates FileFormatList and registers the formats of FormatTable() in
// order.
// Runs once however often it is called; a call to FinalizeFileFormats undoes one call.
void InitializeFileFormats();
// The module's shut-down: unregisters the readers, then frees the list, which unregisters the
// remaining (platform) classes from the picture container.
void FinalizeFileFormats();

} // namespace vermaline
