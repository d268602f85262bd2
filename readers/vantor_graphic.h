#pragma once
// TVantorGraphic: the common base of the system's own image readers. A bitmap that fills itself
// from a stream in one file format, with a class-level content test (CanLoad), a record of the
// image's properties read from its header (TImageProperties), and one colour manager that turns
// decoded rows into the bitmap's row layout. Also the library's load-error messages, the helpers
// that raise them, and the byte-order helpers.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "color/color_manager.h"
#include "color/color_types.h"
#include "base/enum_set.h"
#include "platform/image/bitmap.h"
#include "platform/image/graphic.h"
#include "platform/system/stream.h"
#include "base/byte_view.h"

namespace vermaline {

// ---- Messages ---------------------------------------------------------------------------------

// The readers' load errors. The %s take the reader's format label ("TIF/TIFF", "PNG"…), except
// vsUnsupportedFeature, which takes the feature (vsCompressionScheme) and then the label.
inline constexpr const char* vsInvalidImage = "Impossible de charger l'image. Format de fichier %s invalide ou inattendu.";
inline constexpr const char* vsInvalidColorFormat = "Format de couleur invalide dans le fichier %s.";
inline constexpr const char* vsStreamReadError = "Erreur de lecture du flux dans le fichier %s.";
inline constexpr const char* vsUnsupportedFeature = "Impossible de charger l'image. %s n'est pas pris en charge dans les fichiers %s.";
inline constexpr const char* vsInvalidCRC = "Impossible de charger l'image. Erreur de CRC dans le fichier %s.";
inline constexpr const char* vsCompression = "Impossible de charger l'image. Erreur de compression dans le fichier %s.";
inline constexpr const char* vsExtraCompressedData =
    "Impossible de charger l'image. Surplus de données compressées dans le fichier %s.";
inline constexpr const char* vsInvalidPalette = "Impossible de charger l'image. La palette du fichier %s est invalide.";
inline constexpr const char* vsCompressionScheme = "Ce procédé de compression";
inline constexpr const char* vsUnknownCriticalChunk =
    "Impossible de charger l'image PNG. Bloc critique inattendu.";
// Texts of the progress phases.
inline constexpr const char* vsPreparing = "Préparation...";
inline constexpr const char* vsLoadingData = "Chargement des données...";
inline constexpr const char* vsUpsampling = "Suréchantillonnage...";
inline constexpr const char* vsTransfering = "Transfert...";

// Raises EInvalidGraphic with the message.
[[noreturn]] void RaiseGraphicError(const std::string& message);
// Raises EInvalidGraphic with format's %s replaced by the arguments in turn ("%%" stands for "%").
[[noreturn]] void RaiseGraphicErrorFmt(const char* format, std::initializer_list<std::string_view> arguments);

// ---- Byte order -------------------------------------------------------------------------------

// Reverse the byte order of count consecutive 16-bit or 32-bit values in place (no alignment
// needed).
void SwapShortArray(void* address, size_t count);
void SwapLongArray(void* address, size_t count);
uint32_t SwapLong(uint32_t value);

// ---- Image properties -------------------------------------------------------------------------

enum class TImageOption : uint8_t { ioTiled, ioBigEndian, ioMinIsWhite, ioReversed, ioUseGamma };
using TImageOptions = TEnumSet<TImageOption>;

// Compression of the pixel data; the ordinals are stored as bytes.
enum class TCompressionType : uint8_t {
    ctUnknown,
    ctNone,
    ctRLE,
    ctPackedBits,
    ctLZW,
    ctFax3,
    ctFaxRLE,
    ctFax4,
    ctFaxRLEW,
    ctLZ77,
    ctJPEG,
    ctOJPEG,
    ctThunderscan,
    ctNext,
    ctIT8CTPAD,
    ctIT8LW,
    ctIT8MP,
    ctIT8BL,
    ctPixarFilm,
    ctPixarLog,
    ctDCS,
    ctJBIG,
    ctPCDHuffmann,
    // TIFF compressions newer than the ordinals above: LZMA2 (34925), Zstandard (50000), WebP
    // (50001).
    ctLZMA,
    ctZstd,
    ctWebP,
};

using TCardinalArray = std::vector<uint32_t>;
using TByteArray = std::vector<uint8_t>;
using TFloatArray = std::vector<float>;

// What ReadImageProperties learns from a header without decoding pixels. A default record is the
// cleared one: every field zero or empty, Gamma 1.0.
struct TImageProperties {
    uint32_t FileVersion = 0;
    TImageOptions Flags;
    uint32_t ImageWidth = 0;
    uint32_t ImageHeight = 0;
    TColorScheme Scheme = TColorScheme::csUnknown;
    uint8_t SampleBits = 0;
    uint8_t SampleCount = 0;
    uint8_t PixelBits = 0;
    TCompressionType CompressionKind = TCompressionType::ctUnknown;
    float Gamma = 1.0f;
    float ResolutionX = 0;
    float ResolutionY = 0;
    bool IsInterlaced = false;
    uint32_t IFDOffset = 0;      // relative to StartPosition
    uint32_t PlanarLayout = 0;
    uint32_t RowCursor = 0;
    uint32_t TileSizeX = 0;
    uint32_t TileSizeY = 0;
    uint32_t LineBytes = 0;
    TCardinalArray StripRowCounts;
    TByteArray ChromaSubsampling;
    TByteArray JPEGTableData;
    uint32_t JPEGColorConversion = 0;
    uint32_t JPEGTableFlags = 0;
    uint32_t StripCursor = 0;
    uint32_t StripTotal = 0;
    uint32_t PredictorKind = 0;
    bool IsOverview = false;
    uint8_t RotationCode = 0;
    uint16_t ImageTotal = 0;
    bool IsBottomUp = false;
    uint8_t ChannelCount = 0;
    uint8_t PNGFilterMethod = 0;
};

// True when samplesPerPixel is the count the row converters read or write for the scheme: 3 for
// RGB, BGR, CMY, L*a*b*, YCbCr and PhotoYCC, 4 for RGBA, BGRA and CMYK, 1 for grey (also grey
// with alpha, whose samples the converters take one at a time) and indexed.
bool ColorFormatFits(TColorScheme scheme, uint8_t samplesPerPixel);

// ---- The reader base --------------------------------------------------------------------------

class TVantorGraphic : public TBitmap {
public:
    TVantorGraphic();
    ~TVantorGraphic() override;

    const char* ClassName() const override { return "TVantorGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TVantorGraphic>(); }
    // Copies the properties record of a TVantorGraphic source, then the bitmap (pixels, size,
    // pixel format, palette) of any source.
    void Assign(const TGraphic& source) override;

    // Content test at the stream's current position; the stream is left where it was. Every
    // reader declares its own (a reader's class is known by its static CanLoad, see
    // CanLoadFile and GraphicClassOf); the base accepts nothing.
    static bool CanLoad(TStream& stream);
    // The same test on a file, opened for reading; a missing file raises EFOpenError.
    static bool CanLoad(const std::string& fileName);

    // Clears ImageProperties (every field zero or empty, Gamma 1.0) and returns false. Readers
    // call it first, then read their header from the stream's current position and return true
    // when it is valid. imageIndex selects a sub-image where the format has several.
    virtual bool ReadImageProperties(TStream& stream, uint32_t imageIndex);

    TColorManager ColorManager;
    TImageProperties ImageProperties;
    int64_t StartPosition = 0;          // where the current LoadFromStream began
    TStream* SourceStream = nullptr;    // the stream being read, for readers that re-read (not owned)
    TRect ProgressArea;                 // the rectangle of the progress notifications

protected:
    // The colour set-up every reader passes through: checks each side's sample count against
    // its scheme (ColorFormatFits), raising vsInvalidColorFormat with the reader's label, then
    // sets both sides of ColorManager.
    void SetupColorManager(TColorScheme sourceScheme, uint8_t sourceBits, uint8_t sourceSamples,
                           TColorScheme targetScheme, uint8_t targetBits, uint8_t targetSamples,
                           const char* formatLabel);
    // What a reader decodes its image from: the bytes the file holds of the pixel data, the
    // largest expansion of their compression (decoding_limits.h; 1 for stored rows), the bytes of
    // one decoded row as the file lays it out, and the reader's error for data that cannot fill
    // the image.
    struct TPixelData {
        uint64_t Bytes = 0;
        uint64_t MaxExpansion = 1;
        uint64_t RowBytes = 0;
        TTruncation Shortage;
    };
    // Gives the bitmap its pixel format and size after checking the size against the decoding
    // limits ("Image trop grande (%d x %d)."). With the reader's pixel data, an image whose rows
    // that data cannot produce even at its compression's largest expansion is refused with the
    // reader's error before the bitmap is allocated: a few bytes announcing a huge image cost
    // nothing.
    void PrepareBitmap(TPixelFormat format, uint32_t width, uint32_t height,
                       const std::optional<TPixelData>& data = std::nullopt);
};

// One phase of a load, announced through the progress notification: the constructor sends the
// starting notification with the phase text (vsPreparing…) and makes ProgressArea the first row
// of an image width pixels wide; Row sends the running notification of row y and moves
// ProgressArea down; the destructor sends the ending notification, on every path.
class TProgressPhase {
public:
    TProgressPhase(TVantorGraphic& graphic, const char* text, uint32_t width);
    // Lets a handler's exception (an abort) through, unless the phase ends because of another one.
    ~TProgressPhase() noexcept(false);
    TProgressPhase(const TProgressPhase&) = delete;
    TProgressPhase& operator=(const TProgressPhase&) = delete;

    void Row(uint32_t y, uint32_t height);

private:
    TVantorGraphic& graphic_;
    int pendingErrors_;
};

// y × 100 / height rounded to nearest, the percentage of a running notification.
uint8_t ProgressPercent(uint32_t y, uint32_t height);

// The file form of a reader's content test: opens the file for reading and asks T::CanLoad.
template <class T>
bool CanLoadFile(const std::string& fileName) {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    return T::CanLoad(stream);
}

// ---- Class references -------------------------------------------------------------------------

// What the registry knows of an image class without an instance: its name, a factory, and, for
// TVantorGraphic descendants, its content test. One record per class; a class reference is the
// record's address, so references compare by identity and nullptr is the empty reference.
struct TGraphicClassInfo {
    std::string ClassName;
    TGraphicFactory Create;
    bool (*CanLoadStream)(TStream&) = nullptr;  // null for classes outside TVantorGraphic

    bool InheritsFromVantorGraphic() const { return CanLoadStream != nullptr; }
    // The class's content test; false for classes outside TVantorGraphic.
    bool CanLoad(TStream& stream) const { return CanLoadStream != nullptr && CanLoadStream(stream); }
    bool CanLoad(const std::string& fileName) const;
};
using TGraphicClass = const TGraphicClassInfo*;

template <class T>
TGraphicClass GraphicClassOf() {
    static_assert(std::is_base_of_v<TGraphic, T>);
    static const TGraphicClassInfo info = [] {
        TGraphicClassInfo made;
        made.ClassName = T().ClassName();
        made.Create = [] { return std::unique_ptr<TGraphic>(std::make_unique<T>()); };
        if constexpr (std::is_base_of_v<TVantorGraphic, T>) made.CanLoadStream = &T::CanLoad;
        return made;
    }();
    return &info;
}

} // namespace vermaline
