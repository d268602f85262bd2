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

namespace vermaline {
namespace {

// Stand-ins for the reader classes: each accepts content that starts with its class name, or with
// "*" (every reader), and leaves the stream where it was.
bool StartsWith(TStream& stream, const char* name) {
    TStreamPositionGuard guard(stream);
    std::string head(std::strlen(name), '\0');
    const int64_t got = stream.Read(head.data(), static_cast<int64_t>(head.size()));
    return (got >= 1 && head[0] == '*') || (got == static_cast<int64_t>(head.size()) && head == name);
}

#define STAND_IN(Name)                                                                              \
    class Name : public TVantorGraphic {                                                            \
    public:                                                                                         \
        const char* ClassName() const override { return #Name; }                                    \
        std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<Name>(); } \
        static bool CanLoad(TStream& stream) { return StartsWith(stream, #Name); }                  \
    }

namespace stand_in {
STAND_IN(TTargaGraphic);
STAND_IN(TTIFFGraphic);
STAND_IN(TEPSGraphic);
STAND_IN(TPCXGraphic);
STAND_IN(TRLAGraphic);
STAND_IN(TSGIGraphic);
STAND_IN(TPSDGraphic);
STAND_IN(TPPMGraphic);
STAND_IN(TAutodeskGraphic);
STAND_IN(TPCDGraphic);
STAND_IN(TCUTGraphic);
STAND_IN(TPSPGraphic);
STAND_IN(TPNGGraphic);
STAND_IN(TGIFImage);
} // namespace stand_in
using namespace stand_in;

template <class T>
TGraphicClass C() {
    return GraphicClassOf<T>();
}

const TFormatTypes kRaster{TFormatType::ftRaster};
const TFormatTypes kVector{TFormatType::ftVector};

// The 39 registrations of the system, with stand-ins for the readers.
std::vector<TFormatRegistration> AllFormats() {
    return {
        {C<TBitmap>(), "Bitmaps Windows", kRaster, {{"bmp"}}},
        {C<TIcon>(), "Icône Windows", kRaster, {{"ico"}}},
        {C<TMetafile>(), "Métafichiers Windows", kVector, {{"wmf"}, {"emf", "Métafichiers Windows améliorés"}}},
        {C<TJPEGImage>(), "Images JPG", kRaster,
         {{"jfif", "Images JFIF"}, {"jpg", "Images JPG"}, {"jpe", "Images JPE"}, {"jpeg", "Images JPEG"}}},
        {C<TBitmap>(), "Bitmaps Windows", kRaster,
         {{"rle", "Bitmaps Windows (compression RLE)"}, {"dib", "Bitmaps Windows (indépendants du périphérique)"}}},
        {C<TTargaGraphic>(), "Images Truevision", kRaster, {{"win"}, {"vst"}, {"vda"}, {"tga"}, {"icb"}}},
        {C<TTIFFGraphic>(), "Images Tagged image file format", {TFormatType::ftMultiImage, TFormatType::ftRaster},
         {{"tiff", "Images TIFF Macintosh"}, {"tif", "Images PC TIF"}, {"fax", "Images GFI fax"}}},
        {C<TEPSGraphic>(), "PostScript encapsulé", kRaster, {{"eps"}}},
        {C<TPCXGraphic>(), "Images ZSoft Paintbrush", kRaster, {{"pcx"}, {"pcc"}, {"scr", "Capture d'écran Word 5.x"}}},
        {C<TRLAGraphic>(), "Images Alias/Wavefront", kRaster, {{"rpf"}, {"rla"}}},
        {C<TSGIGraphic>(), "Images SGI", kRaster,
         {{"sgi", "Images SGI vraies couleurs"}, {"rgba", "Images SGI vraies couleurs avec canal alpha"},
          {"rgb", "Images SGI vraies couleurs"}, {"bw", "Images SGI noir et blanc"}}},
        {C<TPSDGraphic>(), "Images Photoshop", {TFormatType::ftLayered, TFormatType::ftRaster}, {{"psd"}, {"pdd"}}},
        {C<TPPMGraphic>(), "Images Portable map", kRaster,
         {{"ppm", "Images Portable pixel map"}, {"pgm", "Images Portable gray map"}, {"pbm", "Images Portable bitmap"}}},
        {C<TAutodeskGraphic>(), "Images Autodesk", kRaster, {{"cel"}, {"pic"}}},
        {C<TPCDGraphic>(), "Images Kodak Photo-CD", kRaster, {{"pcd"}}},
        {C<TCUTGraphic>(), "Images Dr. Halo", kRaster, {{"cut"}}},
        {C<TPSPGraphic>(), "Images Paint Shop Pro", {TFormatType::ftRaster, TFormatType::ftVector}, {{"psp"}}},
        {C<TPNGGraphic>(), "Images Portable network graphic", kRaster, {{"png"}}},
    };
}

// Every extension in registration order with the text the picture container receives.
const std::vector<std::pair<std::string, std::string>> kPictureTexts = {
    {"bmp", "Bitmaps Windows"},
    {"ico", "Icône Windows"},
    {"wmf", "Métafichiers Windows"},
    {"emf", "Métafichiers Windows améliorés"},
    {"jfif", "Images JFIF"},
    {"jpg", "Images JPG"},
    {"jpe", "Images JPE"},
    {"jpeg", "Images JPEG"},
    {"rle", "Bitmaps Windows (compression RLE)"},
    {"dib", "Bitmaps Windows (indépendants du périphérique)"},
    {"win", "Images Truevision"},
    {"vst", "Images Truevision"},
    {"vda", "Images Truevision"},
    {"tga", "Images Truevision"},
    {"icb", "Images Truevision"},
    {"tiff", "Images TIFF Macintosh"},
    {"tif", "Images PC TIF"},
    {"fax", "Images GFI fax"},
    {"eps", "PostScript encapsulé"},
    {"pcx", "Images ZSoft Paintbrush"},
    {"pcc", "Images ZSoft Paintbrush"},
    {"scr", "Capture d'écran Word 5.x"},
    {"rpf", "Images Alias/Wavefront"},
    {"rla", "Images Alias/Wavefront"},
    {"sgi", "Images SGI vraies couleurs"},
    {"rgba", "Images SGI vraies couleurs avec canal alpha"},
    {"rgb", "Images SGI vraies couleurs"},
    {"bw", "Images SGI noir et blanc"},
    {"psd", "Images Photoshop"},
    {"pdd", "Images Photoshop"},
    {"ppm", "Images Portable pixel map"},
    {"pgm", "Images Portable gray map"},
    {"pbm", "Images Portable bitmap"},
    {"cel", "Images Autodesk"},
    {"pic", "Images Autodesk"},
    {"pcd", "Images Kodak Photo-CD"},
    {"cut", "Images Dr. Halo"},
    {"psp", "Images Paint Shop Pro"},
    {"png", "Images Portable network graphic"},
};

// Both lists are consistent: every extension's class is listed, and each class's count is the
// number of its extensions, never 0.
void ExpectInvariants(const TFileFormatList& list) {
    for (const auto& owner : list.Classes()) {
        int32_t count = 0;
        for (const auto& entry : list.Extensions()) count += entry->OwnerEntry == owner.get();
        EXPECT_EQ(owner->ExtensionCount, count) << owner->ImageClass->ClassName;
        EXPECT_GT(count, 0) << owner->ImageClass->ClassName;
    }
    for (const auto& entry : list.Extensions()) EXPECT_GE(list.FindGraphicClass(entry->OwnerEntry->ImageClass), 0);
}

bool BeginsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

std::string RaisedMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const EInvalidGraphic& e) {
        return e.what();
    }
    return "(nothing raised)";
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<TFormatRegistration> formats = AllFormats();
        RegisterFormats(list, formats);
    }
    TFileFormatList list;
};

TEST_F(Registry, RegistersEveryExtensionInOrderWithThePictureContainer) {
    std::vector<std::string> extensions;
    list.GetExtensionList(extensions);
    ASSERT_EQ(extensions.size(), kPictureTexts.size());
    for (size_t i = 0; i < kPictureTexts.size(); ++i) {
        EXPECT_EQ(extensions[i], kPictureTexts[i].first);
        const TFileFormat* format = TPicture::FindFileFormat(kPictureTexts[i].first);
        ASSERT_NE(format, nullptr) << kPictureTexts[i].first;
        EXPECT_EQ(format->Description, kPictureTexts[i].second) << kPictureTexts[i].first;
        EXPECT_EQ(format->ClassName, list.GraphicFromExtension(kPictureTexts[i].first)->ClassName);
    }
    std::vector<std::string> classes;
    for (const auto& owner : list.Classes()) classes.push_back(owner->ImageClass->ClassName);
    EXPECT_EQ(classes, (std::vector<std::string>{"TBitmap", "TIcon", "TMetafile", "TJPEGImage", "TTargaGraphic",
                                                 "TTIFFGraphic", "TEPSGraphic", "TPCXGraphic", "TRLAGraphic",
                                                 "TSGIGraphic", "TPSDGraphic", "TPPMGraphic", "TAutodeskGraphic",
                                                 "TPCDGraphic", "TCUTGraphic", "TPSPGraphic", "TPNGGraphic"}));
    EXPECT_EQ(list.Classes()[0]->ExtensionCount, 3);  // bmp, rle, dib
    ExpectInvariants(list);
    EXPECT_EQ(TPicture::CreateForExtension("TGA")->ClassName(), std::string("TTargaGraphic"));
}

TEST_F(Registry, FindsExtensionsAndClassesInAnyCase) {
    EXPECT_EQ(list.FindExtension(""), -1);
    EXPECT_EQ(list.FindExtension("TGA"), 13);
    EXPECT_EQ(list.FindExtension("gif"), -1);
    EXPECT_EQ(list.GraphicFromExtension(".tif"), C<TTIFFGraphic>());
    EXPECT_EQ(list.GraphicFromExtension("tif"), C<TTIFFGraphic>());
    EXPECT_EQ(list.GraphicFromExtension("name.TIF"), C<TTIFFGraphic>());
    EXPECT_EQ(list.GraphicFromExtension("a.b.tif"), nullptr);  // looks up "b.tif"
    EXPECT_EQ(list.GraphicFromExtension("photo.jpeg"), C<TJPEGImage>());
    EXPECT_EQ(list.GetDescription(C<TSGIGraphic>()), "Images SGI");
    EXPECT_EQ(list.GetDescription(C<TGIFImage>()), "");
    EXPECT_EQ(list.FindGraphicClass(C<TGIFImage>()), -1);
    EXPECT_EQ(list.FindGraphicClass(C<TPNGGraphic>()), 16);
}

TEST_F(Registry, BuildsFileDialogFilters) {
    using enum TFilterSortType;
    using enum TFilterOption;
    const TFormatTypes all;
    EXPECT_PRED2(BeginsWith, list.GetGraphicFilter(all, fstNone, {}, nullptr),
                 "Bitmaps Windows|*.bmp|Icône Windows|*.ico|Métafichiers Windows|*.wmf|Métafichiers Windows améliorés|*.emf|");
    EXPECT_PRED2(BeginsWith, list.GetGraphicFilter(all, fstNone, {foCompact, foIncludeExtension}, nullptr),
                 "Bitmaps Windows (*.bmp; *.rle; *.dib)|*.bmp; *.rle; *.dib|Icône Windows (*.ico)|*.ico|");
    EXPECT_EQ(list.GetGraphicFilter(kVector, fstNone, {}, nullptr),
              "Métafichiers Windows|*.wmf|Métafichiers Windows améliorés|*.emf|Images Paint Shop Pro|*.psp");
    EXPECT_EQ(list.GetGraphicFilter({TFormatType::ftLayered}, fstNone, {foIncludeAll, foIncludeExtension}, nullptr),
              "Toutes les images|*.psd; *.pdd|Images Photoshop (*.psd)|*.psd|Images Photoshop (*.pdd)|*.pdd");
    EXPECT_EQ(list.GetGraphicFilter({TFormatType::ftAnimation}, fstBoth, {foIncludeAll}, nullptr), "");

    struct Case {
        TFilterSortType sort;
        TFilterOptions options;
        const char* filter;
    };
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
    for (const Case& c : cases)
        EXPECT_EQ(list.GetGraphicFilter(all, c.sort, c.options, C<TSGIGraphic>()), c.filter) << int(c.sort);

    // Sorting descriptions orders the groups of the whole list by their text, whatever the case.
    const std::string sorted = list.GetGraphicFilter(kRaster, fstDescription, {foCompact}, nullptr);
    EXPECT_PRED2(BeginsWith, sorted, "Bitmaps Windows|*.bmp; *.rle; *.dib|Icône Windows|*.ico|Images Alias/Wavefront|");
    EXPECT_LT(sorted.find("Images Alias/Wavefront"), sorted.find("Images Autodesk"));
    EXPECT_LT(sorted.find("Images ZSoft"), sorted.find("PostScript"));
}

TEST_F(Registry, RefusesReRegistrationAndReplacesOnRequest) {
    EXPECT_EQ(RaisedMessage([&] { list.RegisterFileFormat("TGA", "", "Autre", kRaster, false, C<TPNGGraphic>()); }),
              "Tentative de réenregistrement des fichiers TGA.");
    EXPECT_EQ(list.GraphicFromExtension("tga"), C<TTargaGraphic>());
    EXPECT_EQ(TPicture::FindFileFormat("tga")->Description, "Images Truevision");
    EXPECT_EQ(list.Extensions().size(), 39u);

    // Re-pointing the only extension of a class moves it and drops the empty class entry.
    list.RegisterFileFormat("cut", "Images Halo", "", kVector, true, C<TGIFImage>());
    EXPECT_EQ(list.FindGraphicClass(C<TCUTGraphic>()), -1);
    EXPECT_EQ(list.GraphicFromExtension("cut"), C<TGIFImage>());
    EXPECT_EQ(list.Extensions()[size_t(list.FindExtension("cut"))]->FormatTypes, kRaster);  // kept
    EXPECT_EQ(list.GetDescription(C<TGIFImage>()), "Images Halo");
    EXPECT_EQ(TPicture::FindFileFormat("cut")->ClassName, "TGIFImage");
    EXPECT_EQ(TPicture::FindFileFormat("cut")->Description, "Images Halo");
    // One of several: the old class keeps the others.
    list.RegisterFileFormat("pic", "", "", kRaster, true, C<TGIFImage>());
    EXPECT_EQ(list.Classes()[size_t(list.FindGraphicClass(C<TAutodeskGraphic>()))]->ExtensionCount, 1);
    // The same class again: nothing changes.
    list.RegisterFileFormat("pic", "Autre texte", "", kRaster, true, C<TGIFImage>());
    EXPECT_EQ(list.GetDescription(C<TGIFImage>()), "Images Halo");
    ExpectInvariants(list);
    list.RegisterFileFormat("", "Rien", "", kRaster, false, C<TGIFImage>());
    EXPECT_EQ(list.Extensions().size(), 39u);
}

TEST_F(Registry, UnregistersExtensionsAndClasses) {
    list.UnregisterFileFormat("TGA", nullptr);
    EXPECT_EQ(list.FindExtension("tga"), -1);
    EXPECT_EQ(list.Classes()[size_t(list.FindGraphicClass(C<TTargaGraphic>()))]->ExtensionCount, 4);
    EXPECT_NE(TPicture::FindFileFormat("tga"), nullptr);  // the class keeps its registration
    list.UnregisterFileFormat("eps", C<TPNGGraphic>());    // the class argument is not consulted
    EXPECT_EQ(list.FindGraphicClass(C<TEPSGraphic>()), -1);
    EXPECT_EQ(TPicture::FindFileFormat("eps"), nullptr);
    list.UnregisterFileFormat("nope", nullptr);
    list.UnregisterFileFormat("", C<TSGIGraphic>());
    for (const char* extension : {"sgi", "rgba", "rgb", "bw"}) {
        EXPECT_EQ(list.FindExtension(extension), -1);
        EXPECT_EQ(TPicture::FindFileFormat(extension), nullptr);
    }
    EXPECT_EQ(list.FindGraphicClass(C<TSGIGraphic>()), -1);
    list.UnregisterFileFormat("", C<TGIFImage>());  // not listed: nothing happens
    EXPECT_EQ(list.Extensions().size(), 33u);
    ExpectInvariants(list);
    list.Clear();
    EXPECT_TRUE(list.Classes().empty());
    EXPECT_EQ(TPicture::FindFileFormat("png"), nullptr);
    EXPECT_EQ(TPicture::FindFileFormat("bmp"), nullptr);
}

TEST_F(Registry, ProbesContentInClassOrderSkippingPlatformClasses) {
    const auto probe = [&](const std::string& content) {
        TBytesStream stream(reinterpret_cast<const uint8_t*>(content.data()), content.size());
        stream.SetPosition(0);
        TGraphicClass found = list.GraphicFromContent(stream);
        EXPECT_EQ(stream.Position(), 0);
        return found;
    };
    EXPECT_EQ(probe("TPNGGraphic and more"), C<TPNGGraphic>());
    EXPECT_EQ(probe("*"), C<TTargaGraphic>());  // every reader accepts: the first in class order
    EXPECT_EQ(probe(""), nullptr);
    // A real bitmap is never recognised by content: the platform's classes are not probed.
    TBitmap bitmap(2, 2, TPixelFormat::pf24bit);
    TMemoryStream bmp;
    bitmap.SaveToStream(bmp);
    bmp.SetPosition(0);
    EXPECT_EQ(list.GraphicFromContent(bmp), nullptr);

    const std::string path = ::testing::TempDir() + "registry_probe.bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fputs("TPSDGraphic", file);
    std::fclose(file);
    EXPECT_EQ(list.GraphicFromContent(path), C<TPSDGraphic>());
    EXPECT_TRUE(C<TPSDGraphic>()->CanLoad(path));
    EXPECT_FALSE(C<TBitmap>()->CanLoad(path));
    std::remove(path.c_str());
    EXPECT_THROW(list.GraphicFromContent(path), EFOpenError);
}

TEST(FileFormatStartup, RegistersTheSystemFormatsOnceAndUnregistersThemAtShutDown) {
    InitializeFileFormats();
    InitializeFileFormats();
    ASSERT_NE(FileFormatList, nullptr);
    std::vector<std::string> extensions;
    FileFormatList->GetExtensionList(extensions);
    // The platform's formats lead the table; the readers follow as they are registered.
    ASSERT_GE(extensions.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(extensions[i], kPictureTexts[i].first);
        EXPECT_EQ(TPicture::FindFileFormat(kPictureTexts[i].first)->Description, kPictureTexts[i].second);
    }
    EXPECT_PRED2(BeginsWith, FileFormatList->GetGraphicFilter({}, TFilterSortType::fstNone, {}, nullptr),
              "Bitmaps Windows|*.bmp|Icône Windows|*.ico|Métafichiers Windows|*.wmf|Métafichiers Windows améliorés|*.emf|");
    FinalizeFileFormats();
    ASSERT_NE(FileFormatList, nullptr);  // one start-up still open
    FinalizeFileFormats();
    EXPECT_EQ(FileFormatList, nullptr);
    for (const auto& [extension, text] : kPictureTexts) EXPECT_EQ(TPicture::FindFileFormat(extension), nullptr) << extension;
}

} // namespace
} // namespace vermaline
