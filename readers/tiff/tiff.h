#pragma once
// Tagged Image File Format (.tif, .tiff, .fax): the image of one image file directory (IFD),
// little- or big-endian, in strips or tiles, uncompressed or compressed with PackBits, LZW,
// Deflate, CCITT modified Huffman, Group 3 (one- and two-dimensional) and Group 4 fax, JPEG or
// ThunderScan. Grey, palette, RGB(A), CMYK, YCbCr and CIE L*a*b* samples of 1 to 16 bits are
// converted row by row into the bitmap through the colour manager.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codecs/decoder.h"
#include "color/color_profile.h"
#include "readers/tiff/tiff_samples.h"
#include "readers/vantor_graphic.h"
#include "base/byte_view.h"

namespace vermaline {

// One IFD entry as the file stores it: the values themselves when they fit in the value field
// (4 bytes, 8 in BigTIFF; first value in the lowest-order bits once in native order), else their
// offset from the file start.
struct TIFDEntry {
    uint16_t TagCode = 0;
    uint16_t FieldType = 0;
    uint32_t ValueCount = 0;
    uint64_t ValueOrOffset = 0;
};

// Bytes of one value of a field type (BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE, UNDEFINED,
// SSHORT, SLONG, SRATIONAL, FLOAT, DOUBLE, IFD, and BigTIFF's LONG8, SLONG8, IFD8); 0 for types
// the format does not define.
uint32_t TIFFFieldTypeSize(uint16_t fieldType);

// The format label of the load messages.
inline constexpr const char* kTIFFLabel = "TIF/TIFF";

class TTIFFGraphic : public TVantorGraphic {
public:
    const char* ClassName() const override { return "TTIFFGraphic"; }
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TTIFFGraphic>(); }

    // True when more than 8 bytes remain, the byte order is "II" or "MM", the version is 42 (or
    // 43, BigTIFF, with 8-byte offsets) and the first IFD lies inside the stream. The stream is
    // left where it was.
    static bool CanLoad(TStream& stream);
    static bool CanLoad(const std::string& fileName) { return CanLoadFile<TTIFFGraphic>(fileName); }

    // Reads the header at the stream's position and the properties of IFD number imageIndex
    // (0 = first); false when the file is not a TIFF file of version 42, the chain has no such
    // IFD, or the image has no width or height.
    bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
    // Loads the image of the first IFD, or of the one at PageOffset.
    void LoadFromStream(TStream& stream) override;
    // The ICC profile of tag 34675 (a CMYK one has already given the colours while loading).
    std::span<const uint8_t> ColorProfile() const override { return IccProfile; }
    // The Orientation tag (1 to 8; 1 for any other value).
    int Orientation() const override { return OrientationTag >= 1 && OrientationTag <= 8 ? int(OrientationTag) : 1; }
    // The offsets of the IFDs of the chain that starts at the stream's position (the pages of a
    // multi-page file), at most kMaxTIFFPages; none when the stream holds no TIFF header. A
    // chain cut off by the end of the file, or that comes back to an IFD it passed, ends there.
    // The stream is left where it was.
    static std::vector<uint64_t> PageOffsets(TStream& stream);
    static constexpr uint32_t kMaxTIFFPages = 65535;
    // Not 0: the IFD ReadImageProperties and LoadFromStream read, one of PageOffsets, instead of
    // walking the chain to the image index (which for every page of a long file would walk it
    // again and again).
    uint64_t PageOffset = 0;
    // TIFF output is the TIFF writer's.
    void SaveToStream(TStream&) override {}

    // Binary search of IFDEntries: true and the entry's index, or false and the insertion point.
    bool FindTag(uint32_t tag, uint32_t& index) const;
    // A single value: BYTE, SHORT, SSHORT, LONG and SLONG by their width; the raw value field
    // when the count is not 1; defaultValue when the tag is absent or of another type.
    uint32_t GetValue(uint32_t tag, uint32_t defaultValue) const;
    // A single numeric value of any type (rationals as numerator / denominator, 0 for a zero
    // denominator); defaultValue when the tag is absent or its count is not 1.
    float GetFloatValue(TStream& stream, uint32_t tag, float defaultValue);
    // All values of a tag; empty when the tag is absent. Values outside the file raise the
    // stream-read message.
    void GetValueList(TStream& stream, uint32_t tag, TByteArray& values);
    void GetValueList(TStream& stream, uint32_t tag, TCardinalArray& values);
    void GetValueList(TStream& stream, uint32_t tag, TFloatArray& values);
    // Ascending by tag.
    void SortIFD();
    // The value fields of a big-endian file's entries in native order: an offset as one value,
    // inline values each in its own width, the first lowest (tag, type and count are read in
    // the file's order).
    void SwapIFD();

    std::vector<TIFDEntry> IFDEntries;
    // ColorMap: all red values, then all green, then all blue (3 × 2^bits words).
    std::vector<uint16_t> ColorMapWords;
    uint32_t ChromaPositioning = 1;
    TFloatArray YCbCrWeights;
    // ReferenceBlackWhite of YCbCr: the codes of black and white luma and of the chroma range
    // (0, 255, 128, 255, 128, 255 when absent: the full range the conversion expects).
    TFloatArray ReferenceBlackWhite;
    TByteArray IccProfile;

protected:
    // "II" or "MM", as the header said.
    TByteOrder FileByteOrder() const;
    // SamplesPerPixel as stored (SampleCount leaves out the skipped extra samples), the kinds
    // of the extra samples and the photometric interpretation.
    uint32_t StoredSamples = 1;
    // BigTIFF (version 43): 8-byte offsets and counts, 20-byte IFD entries.
    bool BigTIFF = false;
    TCardinalArray ExtraSampleKinds;
    uint32_t Photometric = 0;
    // The colour samples of a pixel (1 grey or index, 3, or 4 for CMYK), the stored index of
    // the alpha sample (-1 without alpha) and whether the colours are premultiplied by it.
    uint32_t ColorSamples = 1;
    int32_t AlphaSample = -1;
    bool AssociatedAlpha = false;
    TSampleFormat SampleFormat = TSampleFormat::sfUnsigned;
    // Orientation (274): 1 = rows top to bottom, columns left to right; 2 to 8 the mirrored and
    // turned arrangements. The bitmap keeps the rows as stored; the drawing step turns them.
    uint32_t OrientationTag = 1;

private:
    // The raw bytes of an entry's values, inline or read from the file into storage, viewed in
    // the order ValueAt reads them.
    TByteView ValueBytes(TStream& stream, const TIFDEntry& entry, std::vector<uint8_t>& storage);
    // Value index of the field type's width; one outside the bytes raises the stream-read message.
    uint32_t ValueAt(const TByteView& bytes, uint16_t fieldType, size_t index) const;
    void ReadIFD(TStream& stream, uint64_t offset);
    void SetupColors(TStream& stream);
    bool HasSubsampledChroma() const;
    // YCbCr stored in data units: chroma subsampled, and not JPEG data (libjpeg expands those).
    bool HasDataUnits() const;
    // 8-bit codes the colour manager does not take as they are, mapped before conversion
    // (CodeMaps[k] for sample k; empty when none needs it): YCbCr of another range than the full
    // one, and the a* and b* of ITU L*a*b*, which become signed CIE values.
    void SetupCodeMaps();
    void RemapCodes(uint8_t* row, uint64_t width, uint32_t plane) const;
    std::vector<std::array<uint8_t, 256>> CodeMaps;
    // CMYK rows of 8 or 16 bits through the file's CMYK profile instead of the colour manager.
    std::unique_ptr<TCmykToSrgb> CmykProfile;
    std::unique_ptr<TDecoder> CreateDecoder(TStream& stream);
    // How stored rows reach the colour manager: as they are; gathered from planes or stripped of
    // skipped extra samples (8 and 16 bits); or widened sample by sample to 8 bits (any width,
    // signed and floating-point samples, alpha).
    enum class TRowRoute : uint8_t { rrNative, rrGather, rrWiden };
    TRowRoute RowRoute = TRowRoute::rrNative;
    // Widened rows with alpha: the colour of each 8-bit grey level or index, blue, green, red.
    std::vector<std::array<uint8_t, 3>> AlphaColors;
    std::vector<uint16_t> WideLevels;
    void WidenRow(const uint8_t* stored, uint64_t planeStride, uint32_t y, std::vector<uint8_t>& scratch);
    // Old-style JPEG: the image's one JPEG stream assembled and decoded, its rows converted.
    void DecodeOldJPEG(TStream& stream, TProgressPhase& phase);
    void ConvertOldJPEG(TDecoder& decoder, const std::vector<uint8_t>& jpeg, TProgressPhase& phase);
    // Decodes the chunks; rows of single-plane strips go straight into the bitmap (image left
    // empty), others are gathered in image and converted by ConvertRows.
    void DecodeImage(TStream& stream, TDecoder* decoder, std::vector<uint8_t>& image, uint64_t planeRowBytes,
                     TProgressPhase& phase);
    // The chunks' (strips' or tiles') offsets and byte counts.
    void GetChunkPlaces(TStream& stream, TCardinalArray& offsets, TCardinalArray& counts);
    // The bytes of compressed data the file holds for the image's chunks; none when a chunk has
    // no byte count (it then runs to the next chunk or to the end of the file).
    std::optional<uint64_t> DeflateBytesHeld(TStream& stream);
    // Whether the stored samples of an image of that size may be held in memory.
    static bool StoredSizeAllowed(uint64_t width, uint64_t height, uint64_t pixelBits);
    void ConvertRows(const std::vector<uint8_t>& image, uint64_t planeRowBytes, TProgressPhase& phase);
    // Row y of the image into the bitmap: stored is the row of the first plane, each further
    // plane planeStride bytes on; scratch holds the gathered samples.
    void ConvertRow(const uint8_t* stored, uint64_t planeStride, uint32_t y, std::vector<uint8_t>& scratch);
};

} // namespace vermaline
