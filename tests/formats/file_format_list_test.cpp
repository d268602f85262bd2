/*
 * Checks the file format list that links file extensions to graphic classes and mirrors each
 * registration into the picture container. The Registry fixture fills a fresh list from
 * FormatTable before each test, so each test starts from the full 40 extensions and 18 classes in
 * table order. The tests cover case-insensitive lookups, file dialog filters under each sort and
 * option, refused and replaced registrations, and removal of extensions and classes. They also
 * check that a content probe picks the first accepting class in class order, and that start-up and
 * shut-down calls are counted. ExpectInvariants is rechecked after each change to the lists.
 */
#include "formats/file_format_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/stream_bytes.h"
#include "platform/image/bitmap.h"
#include "base/exceptions.h"
#include "readers/icon.h"
#include "readers/jpeg/jpeg_image.h"
#include "readers/metafile/metafile.h"
#include "platform/image/picture.h"
#include "formats/format_table.h"
#include "platform/system/clipboard.h"
#include "readers/autodesk.h"
#include "readers/dr_halo.h"
#include "readers/eps.h"
#include "readers/photoshop.h"
#include "readers/png/png.h"
#include "readers/sgi.h"
#include "readers/targa.h"
#include "readers/tiff/tiff.h"
#include "gif/gif_image.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

// Stand-ins for reader classes: each accepts content that starts with its class name, or with
// "*" (every reader), and leaves the stream where it was.
bool StartsWith(TStream& stream, const char* name) {
    // The guard puts the stream back at its entry position when the function returns, whichever
    // test below decides.
    TStreamPositionGuard guard(stream);
    // The buffer is as long as the name, so only a read of the whole name can match.
    std::string head(std::strlen(name), '\0');
    // Read may return fewer bytes than asked on short content, so got is checked before the buffer
    // is trusted.
    const int64_t got = stream.Read(head.data(), static_cast<int64_t>(head.size()));
    // One byte is enough for "*". A name needs every byte: "TFirst" is 6 bytes against the 13 of
    // "TFirstStandIn", so got is 6 and the class refuses.
    return (got >= 1 && head[0] == '*') || (got == static_cast<int64_t>(head.size()) && head == name);
}

// Declares a TVantorGraphic subclass whose ClassName is the stringized macro argument, whose
// NewInstance makes a fresh object of the same class, and whose static CanLoad probes content with
// StartsWith.
#define STAND_IN(Name)                                                                              \
    class Name : public TVantorGraphic {                                                            \
    public:                                                                                         \
        const char* ClassName() const override { return #Name; }                                    \
        std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<Name>(); } \
        static bool CanLoad(TStream& stream) { return StartsWith(stream, #Name); }                  \
    }

// Two classes that are absent from the table, so the probe test can tell which of two accepting
// classes wins.
STAND_IN(TFirstStandIn);
STAND_IN(TSecondStandIn);

// Shorthand for the class value that the list's lookups return, so results compare with EXPECT_EQ.
template <class T>
TGraphicClass C() {
    return GraphicClassOf<T>();
}

// One-type sets, used both as a registration's types and as the filter selection.
const TFormatTypes kRaster{TFormatType::ftRaster};
const TFormatTypes kVector{TFormatType::ftVector};

// The file dialog's list of every extension with its text, in registration order: what users
// see of the table, which no change of the table's shape may alter.
constexpr const char* kEveryExtension =
    "Bitmaps Windows|*.bmp|Icône Windows|*.ico|Métafichiers Windows|*.wmf|Métafichiers Windows améliorés|*.emf|"
    "Images JFIF|*.jfif|Images JPG|*.jpg|Images JPE|*.jpe|Images JPEG|*.jpeg|"
    "Bitmaps Windows (compression RLE)|*.rle|Bitmaps Windows (indépendants du périphérique)|*.dib|"
    "Images Truevision|*.win|Images Truevision|*.vst|Images Truevision|*.vda|Images Truevision|*.tga|"
    "Images Truevision|*.icb|Images TIFF Macintosh|*.tiff|Images PC TIF|*.tif|Images GFI fax|*.fax|"
    "PostScript encapsulé|*.eps|Images ZSoft Paintbrush|*.pcx|Images ZSoft Paintbrush|*.pcc|"
    "Capture d'écran Word 5.x|*.scr|Images Alias/Wavefront|*.rpf|Images Alias/Wavefront|*.rla|"
    "Images SGI vraies couleurs|*.sgi|Images SGI vraies couleurs avec canal alpha|*.rgba|"
    "Images SGI vraies couleurs|*.rgb|Images SGI noir et blanc|*.bw|Images Photoshop|*.psd|Images Photoshop|*.pdd|"
    "Images Portable pixel map|*.ppm|Images Portable gray map|*.pgm|Images Portable bitmap|*.pbm|"
    "Images Autodesk|*.cel|Images Autodesk|*.pic|Images Kodak Photo-CD|*.pcd|Images Dr. Halo|*.cut|"
    "Images Paint Shop Pro|*.psp|Images Portable network graphic|*.png|GIF Image|*.gif";

// The table's extensions in order, each with the text the picture container receives.
std::vector<std::pair<std::string, std::string>> TableTexts() {
    // Rebuilds, straight from the table, what registration should have produced, so the tests
    // compare against the table and not against the list itself.
    std::vector<std::pair<std::string, std::string>> texts;
    for (const TFormatRegistration& row : FormatTable())
        for (const TExtensionRegistration& extension : row.Extensions)
            texts.emplace_back(extension.Extension, *extension.Own ? extension.Own : row.Common);
    return texts;
}

// Both lists are consistent: every extension's class is listed, and each class's count is the
// number of its extensions, never 0.
void ExpectInvariants(const TFileFormatList& list) {
    // An owner's count is rebuilt by scanning every extension for a pointer to it, then compared
    // with the count the list keeps.
    for (const auto& owner : list.Classes()) {
        int32_t count = 0;
        for (const auto& entry : list.Extensions()) count += entry->OwnerEntry == owner.get();
        EXPECT_EQ(owner->ExtensionCount, count) << owner->ImageClass->ClassName;
        // A class left with no extension should have been removed, so zero counts as a break in
        // the invariant.
        EXPECT_GT(count, 0) << owner->ImageClass->ClassName;
    }
    // Every extension's owner must still be in the class list, so none points at a dropped class.
    for (const auto& entry : list.Extensions()) EXPECT_GE(list.FindGraphicClass(entry->OwnerEntry->ImageClass), 0);
}

// A prefix match, used through EXPECT_PRED2 so a failure prints both strings.
bool BeginsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

// Only EInvalidGraphic is caught; any other exception escapes and fails the test.
std::string RaisedMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const EInvalidGraphic& e) {
        return e.what();
    }
    // A sentinel that no expected message equals, so a call that raises nothing fails the
    // comparison.
    return "(nothing raised)";
}

// Each test gets its own list filled from the table in SetUp.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { RegisterFormats(list, FormatTable()); }
    TFileFormatList list;
};

// The extension list, the picture container and the class list must all follow table order.
TEST_F(Registry, RegistersEveryExtensionInOrderWithThePictureContainer) {
    const auto texts = TableTexts();
    std::vector<std::string> extensions;
    list.GetExtensionList(extensions);
    ASSERT_EQ(extensions.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(extensions[i], texts[i].first);
        // Each extension must also be findable in the picture container, with the table's text and
        // the list's class name.
        const TFileFormat* format = TPicture::FindFileFormat(texts[i].first);
        ASSERT_NE(format, nullptr) << texts[i].first;
        EXPECT_EQ(format->Description, texts[i].second) << texts[i].first;
        EXPECT_EQ(format->ClassName, list.GraphicFromExtension(texts[i].first)->ClassName);
    }
    // An empty type set, no sort, no options and a null class give every extension with its own
    // text.
    EXPECT_EQ(list.GetGraphicFilter({}, TFilterSortType::fstNone, {}, nullptr), kEveryExtension);
    std::vector<std::string> classes;
    for (const auto& owner : list.Classes()) classes.push_back(owner->ImageClass->ClassName);
    // Classes appear in the order of their first extension, one entry per class.
    EXPECT_EQ(classes, (std::vector<std::string>{"TBitmap", "TIcon", "TMetafile", "TJPEGImage", "TTargaGraphic",
                                                 "TTIFFGraphic", "TEPSGraphic", "TPCXGraphic", "TRLAGraphic",
                                                 "TSGIGraphic", "TPSDGraphic", "TPPMGraphic", "TAutodeskGraphic",
                                                 "TPCDGraphic", "TCUTGraphic", "TPSPGraphic", "TPNGGraphic", "TGIFImage"}));
    // TBitmap's three extensions are not adjacent: bmp is at index 0, and rle and dib are at 8 and
    // 9.
    EXPECT_EQ(list.Classes()[0]->ExtensionCount, 3);  // bmp, rle, dib
    ExpectInvariants(list);
    // The container's lookup ignores case, so "TGA" finds the Targa class.
    EXPECT_EQ(TPicture::CreateForExtension("TGA")->ClassName(), std::string("TTargaGraphic"));
    // Registering the table also registers a clipboard format under the name "GIF Image".
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(RegisterClipboardFormat("GIF Image")));
}

TEST_F(Registry, FindsExtensionsAndClassesInAnyCase) {
    // An empty extension matches nothing rather than the first entry.
    EXPECT_EQ(list.FindExtension(""), -1);
    // Indices count extensions in table order: bmp is 0 and tga is 13, and gif is the last at 39
    // of 40.
    EXPECT_EQ(list.FindExtension("TGA"), 13);
    EXPECT_EQ(list.FindExtension("GIF"), 39);
    // A leading dot and a file name are both accepted; only the text after the first dot is looked
    // up.
    EXPECT_EQ(list.GraphicFromExtension(".tif"), C<TTIFFGraphic>());
    EXPECT_EQ(list.GraphicFromExtension("tif"), C<TTIFFGraphic>());
    EXPECT_EQ(list.GraphicFromExtension("name.TIF"), C<TTIFFGraphic>());
    EXPECT_EQ(list.GraphicFromExtension("a.b.tif"), nullptr);  // looks up "b.tif"
    EXPECT_EQ(list.GraphicFromExtension("photo.jpeg"), C<TJPEGImage>());
    // The class description is the row's common text, not any one extension's own text.
    EXPECT_EQ(list.GetDescription(C<TSGIGraphic>()), "Images SGI");
    EXPECT_EQ(list.GetDescription(C<TGIFImage>()), "GIF Image");
    // An unregistered class has no description and no index.
    EXPECT_EQ(list.GetDescription(C<TFirstStandIn>()), "");
    EXPECT_EQ(list.FindGraphicClass(C<TFirstStandIn>()), -1);
    // A class index counts classes, not extensions: PNG is the 17th class, at index 16.
    EXPECT_EQ(list.FindGraphicClass(C<TPNGGraphic>()), 16);
}

TEST_F(Registry, BuildsFileDialogFilters) {
    using enum TFilterSortType;
    using enum TFilterOption;
    // An empty type set selects every format.
    const TFormatTypes all;
    EXPECT_PRED2(BeginsWith, list.GetGraphicFilter(all, fstNone, {}, nullptr),
                 "Bitmaps Windows|*.bmp|Icône Windows|*.ico|Métafichiers Windows|*.wmf|Métafichiers Windows améliorés|*.emf|");
    // foCompact merges a class's extensions into one entry joined by "; ", and foIncludeExtension
    // repeats the patterns in parentheses after the text.
    EXPECT_PRED2(BeginsWith, list.GetGraphicFilter(all, fstNone, {foCompact, foIncludeExtension}, nullptr),
                 "Bitmaps Windows (*.bmp; *.rle; *.dib)|*.bmp; *.rle; *.dib|Icône Windows (*.ico)|*.ico|");
    // Only the wmf, emf and psp registrations carry the vector type.
    EXPECT_EQ(list.GetGraphicFilter(kVector, fstNone, {}, nullptr),
              "Métafichiers Windows|*.wmf|Métafichiers Windows améliorés|*.emf|Images Paint Shop Pro|*.psp");
    // foIncludeAll adds a leading "Toutes les images" entry listing every selected pattern.
    EXPECT_EQ(list.GetGraphicFilter({TFormatType::ftLayered}, fstNone, {foIncludeAll, foIncludeExtension}, nullptr),
              "Toutes les images|*.psd; *.pdd|Images Photoshop (*.psd)|*.psd|Images Photoshop (*.pdd)|*.pdd");
    EXPECT_EQ(list.GetGraphicFilter({TFormatType::ftAnimation}, fstBoth, {foIncludeAll}, nullptr),
              "Toutes les images|*.gif|GIF Image|*.gif");
    // A class that is not listed gives an empty filter, even with every type selected.
    EXPECT_EQ(list.GetGraphicFilter(all, fstNone, {}, C<TFirstStandIn>()), "");

    struct Case {
        TFilterSortType sort;
        TFilterOptions options;
        const char* filter;
    };
    // fstDescription orders entries by text, and equal texts keep registration order (sgi before
    // rgb), but the leading list stays in registration order. fstExtension sorts only the leading
    // list. fstBoth sorts the patterns inside a compact entry.
    const Case cases[] = {
        {fstNone, {}, "Images SGI vraies couleurs|*.sgi|Images SGI vraies couleurs avec canal alpha|*.rgba|"
                      "Images SGI vraies couleurs|*.rgb|Images SGI noir et blanc|*.bw"},
        {fstDescription, {foIncludeAll}, "Toutes les images|*.sgi; *.rgba; *.rgb; *.bw|Images SGI noir et blanc|*.bw|"
                                         "Images SGI vraies couleurs|*.sgi|Images SGI vraies couleurs|*.rgb|"
                                         "Images SGI vraies couleurs avec canal alpha|*.rgba"},
        {fstExtension, {foIncludeAll}, "Toutes les images|*.bw; *.rgb; *.rgba; *.sgi|Images SGI vraies couleurs|*.sgi|"
                                       "Images SGI vraies couleurs avec canal alpha|*.rgba|Images SGI vraies couleurs|*.rgb|"
                                       "Images SGI noir et blanc|*.bw"},
        {fstNone, {foCompact, foIncludeAll}, "Toutes les images|*.sgi; *.rgba; *.rgb; *.bw|"
                                             "Images SGI|*.sgi; *.rgba; *.rgb; *.bw"},
        {fstBoth, {foCompact, foIncludeExtension}, "Images SGI (*.bw; *.rgb; *.rgba; *.sgi)|*.bw; *.rgb; *.rgba; *.sgi"},
    };
    // The sort's number is printed so a failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(list.GetGraphicFilter(all, c.sort, c.options, C<TSGIGraphic>()), c.filter) << int(c.sort);

    // Sorting descriptions orders the groups of the whole list by their text, whatever the case.
    const std::string sorted = list.GetGraphicFilter(kRaster, fstDescription, {foCompact}, nullptr);
    // "Icône Windows" comes before "Images Alias/Wavefront" because 'c' sorts before 'm'.
    EXPECT_PRED2(BeginsWith, sorted, "Bitmaps Windows|*.bmp; *.rle; *.dib|GIF Image|*.gif|Icône Windows|*.ico|Images Alias/Wavefront|");
    EXPECT_LT(sorted.find("Images Alias/Wavefront"), sorted.find("Images Autodesk"));
    EXPECT_LT(sorted.find("Images ZSoft"), sorted.find("PostScript"));
}

TEST_F(Registry, RefusesReRegistrationAndReplacesOnRequest) {
    // Without the replace flag, an extension that is already taken raises, whatever its case.
    EXPECT_EQ(RaisedMessage([&] { list.RegisterFileFormat("TGA", "", "Autre", kRaster, false, C<TPNGGraphic>()); }),
              "Tentative de réenregistrement des fichiers TGA.");
    // After the refusal, both the list and the container still point tga at the Targa class.
    EXPECT_EQ(list.GraphicFromExtension("tga"), C<TTargaGraphic>());
    EXPECT_EQ(TPicture::FindFileFormat("tga")->Description, "Images Truevision");
    EXPECT_EQ(list.Extensions().size(), 40u);

    // Re-pointing the only extension of a class moves it and drops the empty class entry.
    list.RegisterFileFormat("cut", "Images Halo", "", kVector, true, C<TFirstStandIn>());
    // cut was TCUTGraphic's only extension, so moving it leaves that class empty and removes it.
    EXPECT_EQ(list.FindGraphicClass(C<TCUTGraphic>()), -1);
    EXPECT_EQ(list.GraphicFromExtension("cut"), C<TFirstStandIn>());
    // Replacing keeps the entry's existing types; the kVector passed in is not applied.
    EXPECT_EQ(list.Extensions()[size_t(list.FindExtension("cut"))]->FormatTypes, kRaster);  // kept
    // The moved class takes the new call's text as its description.
    EXPECT_EQ(list.GetDescription(C<TFirstStandIn>()), "Images Halo");
    EXPECT_EQ(TPicture::FindFileFormat("cut")->ClassName, "TFirstStandIn");
    EXPECT_EQ(TPicture::FindFileFormat("cut")->Description, "Images Halo");
    // One of several: the old class keeps the others.
    list.RegisterFileFormat("pic", "", "", kRaster, true, C<TFirstStandIn>());
    // Autodesk had cel and pic; moving pic leaves it with 1.
    EXPECT_EQ(list.Classes()[size_t(list.FindGraphicClass(C<TAutodeskGraphic>()))]->ExtensionCount, 1);
    // The same class again: nothing changes.
    list.RegisterFileFormat("pic", "Autre texte", "", kRaster, true, C<TFirstStandIn>());
    // Registering the same class again with new text changes nothing, including the description.
    EXPECT_EQ(list.GetDescription(C<TFirstStandIn>()), "Images Halo");
    ExpectInvariants(list);
    // An empty extension is ignored without raising, so the total stays at 40.
    list.RegisterFileFormat("", "Rien", "", kRaster, false, C<TFirstStandIn>());
    EXPECT_EQ(list.Extensions().size(), 40u);
}

TEST_F(Registry, UnregistersExtensionsAndClasses) {
    // A null class with an extension removes just that extension.
    list.UnregisterFileFormat("TGA", nullptr);
    EXPECT_EQ(list.FindExtension("tga"), -1);
    // Targa had win, vst, vda, tga and icb, so 4 remain.
    EXPECT_EQ(list.Classes()[size_t(list.FindGraphicClass(C<TTargaGraphic>()))]->ExtensionCount, 4);
    // The container loses a class's registration only when the class leaves the list.
    EXPECT_NE(TPicture::FindFileFormat("tga"), nullptr);  // the class keeps its registration
    list.UnregisterFileFormat("eps", C<TPNGGraphic>());    // the class argument is not consulted
    // eps was the EPS class's only extension, so the class and its container entry both go.
    EXPECT_EQ(list.FindGraphicClass(C<TEPSGraphic>()), -1);
    EXPECT_EQ(TPicture::FindFileFormat("eps"), nullptr);
    // An unknown extension is ignored without raising.
    list.UnregisterFileFormat("nope", nullptr);
    // An empty extension with a class removes all of that class's extensions.
    list.UnregisterFileFormat("", C<TSGIGraphic>());
    for (const char* extension : {"sgi", "rgba", "rgb", "bw"}) {
        EXPECT_EQ(list.FindExtension(extension), -1);
        EXPECT_EQ(TPicture::FindFileFormat(extension), nullptr);
    }
    EXPECT_EQ(list.FindGraphicClass(C<TSGIGraphic>()), -1);
    list.UnregisterFileFormat("", C<TFirstStandIn>());  // not listed: nothing happens
    // 40 minus tga, eps and the four SGI extensions leaves 34.
    EXPECT_EQ(list.Extensions().size(), 34u);
    ExpectInvariants(list);
    // Clear also removes the container's registrations, so no table extension is found afterwards.
    list.Clear();
    EXPECT_TRUE(list.Classes().empty());
    EXPECT_EQ(TPicture::FindFileFormat("png"), nullptr);
    EXPECT_EQ(TPicture::FindFileFormat("bmp"), nullptr);
}

TEST_F(Registry, ProbesContentOfTheReadersOnly) {
    // Each probe must also leave the stream where it started.
    const auto probe = [&](const std::vector<uint8_t>& content) {
        TBytesStream stream(content.data(), content.size());
        TGraphicClass found = list.GraphicFromContent(stream);
        EXPECT_EQ(stream.Position(), 0);
        return found;
    };
    const std::string seeds = std::string(VERMALINE_SOURCE_DIR) + "/fuzz/seeds/";
    EXPECT_EQ(probe(test::ReadFile(seeds + "png/rgb.png")), C<TPNGGraphic>());
    EXPECT_EQ(probe(test::ReadFile(seeds + "psd/rgb.psd")), C<TPSDGraphic>());
    // Empty content matches no class.
    EXPECT_EQ(probe({}), nullptr);
    // The platform's classes and GIF are never probed, even for their own files.
    for (const char* file : {"bmp/rgb24.bmp", "jpeg/baseline.jpg", "wmf/bitmap.wmf", "gif/transparent.gif"})
        EXPECT_EQ(probe(test::ReadFile(seeds + file)), nullptr) << file;

    const std::string path = ::testing::TempDir() + "registry_probe.psd";
    test::WriteFile(path, test::ReadFile(seeds + "psd/grey.psd"));
    // The path overload opens the file and probes it like a stream.
    EXPECT_EQ(list.GraphicFromContent(path), C<TPSDGraphic>());
    EXPECT_TRUE(C<TPSDGraphic>()->CanLoad(path));
    // TBitmap's content test refuses the PSD file, consistent with the platform classes never
    // being probed.
    EXPECT_FALSE(C<TBitmap>()->CanLoad(path));
    std::remove(path.c_str());
    // A missing file raises EFOpenError instead of returning no class.
    EXPECT_THROW(list.GraphicFromContent(path), EFOpenError);
}

// A bare list without the table, so only the two registered classes can answer.
TEST(RegistryProbe, TheFirstClassInClassOrderWins) {
    TFileFormatList list;
    list.RegisterFileFormat("one", "Un", "", kRaster, false, C<TFirstStandIn>());
    list.RegisterFileFormat("two", "Deux", "", kRaster, false, C<TSecondStandIn>());
    const auto probe = [&](const std::string& content) {
        TBytesStream stream(reinterpret_cast<const uint8_t*>(content.data()), content.size());
        return list.GraphicFromContent(stream);
    };
    EXPECT_EQ(probe("TSecondStandIn and more"), C<TSecondStandIn>());
    EXPECT_EQ(probe("*"), C<TFirstStandIn>());  // both accept: the first in class order
    // A prefix shorter than a class name matches no class.
    EXPECT_EQ(probe("TFirst"), nullptr);
}

TEST(FileFormatStartup, RegistersTheTableOnceAndUnregistersItAtShutDown) {
    InitializeFileFormats();
    // Start-up is counted: the second call must not register the table a second time.
    InitializeFileFormats();
    ASSERT_NE(FileFormatList, nullptr);
    const auto texts = TableTexts();
    std::vector<std::string> extensions;
    FileFormatList->GetExtensionList(extensions);
    // A single copy of each extension confirms that the second call added nothing.
    ASSERT_EQ(extensions.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(extensions[i], texts[i].first);
        EXPECT_EQ(TPicture::FindFileFormat(texts[i].first)->Description, texts[i].second);
    }
    EXPECT_EQ(FileFormatList->GetGraphicFilter({}, TFilterSortType::fstNone, {}, nullptr), kEveryExtension);
    // The clipboard identifier is taken by name so it can be checked again after shut-down.
    const unsigned gifClipboard = RegisterClipboardFormat("GIF Image");
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(gifClipboard));
    FinalizeFileFormats();
    // Each start-up needs its own shut-down; only the last one tears the list down.
    ASSERT_NE(FileFormatList, nullptr);  // one start-up still open
    FinalizeFileFormats();
    EXPECT_EQ(FileFormatList, nullptr);
    // The last shut-down removes every table extension from the container and the GIF clipboard
    // format.
    for (const auto& [extension, text] : texts) EXPECT_EQ(TPicture::FindFileFormat(extension), nullptr) << extension;
    EXPECT_FALSE(TPicture::SupportsClipboardFormat(gifClipboard));
}

} // namespace
} // namespace vermaline
