// Content tests and decoders judge a header by one parse: over files other programs wrote (or the
// fixture builder, for formats no program here writes) with single header fields patched, a file
// the content test accepts is one the reader loads, and a file it refuses is one the reader
// refuses. Dr. Halo files have no signature, so no content test accepts them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/image/bitmap.h"
#include "readers/content_tests.h"
#include "base/exceptions.h"
#include "readers/icon.h"
#include "platform/system/stream.h"
#include "readers/alias_wavefront.h"
#include "readers/autodesk.h"
#include "readers/pcx.h"
#include "readers/sgi.h"
#include "readers/targa.h"
#include "tests/readers/fixture_builder.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using Bytes = std::vector<uint8_t>;

// A file written by a command that writes $out.
Bytes Made(const std::string& name, const std::string& command) {
    // Writes into the temporary directory under the given name. It replaces every $out with the
    // quoted path before running the command. For example, $out.bmp becomes '…/a.ico'.bmp, which
    // the shell joins into one word. The search starts over from the front after each replacement,
    // so the inserted path must not itself contain $out.
    const std::string path = test::TempDir() + "/" + name;
    std::string line = command;
    for (size_t at; (at = line.find("$out")) != std::string::npos;) line.replace(at, 4, "'" + path + "'");
    EXPECT_EQ(test::Run(line), 0) << line;
    return test::ReadFile(path);
}

// Wraps a Pillow statement in a python -c command inside double quotes. Statements must therefore
// quote their strings with single quotes.
std::string Pillow(const std::string& statement) { return "/usr/bin/python3 -c \"from PIL import Image; " + statement + "\""; }

template <class T>
bool ContentTest(TStream& stream) {
    return T::CanLoad(stream);
}

// True when the reader fills an image from the bytes without an error.
template <class T>
bool Loads(const Bytes& bytes) {
    // Any library exception counts as a refusal. So does a load that ends with an empty image,
    // which is how some readers answer headers they cannot show.
    T image;
    TBytesStream stream(bytes.data(), bytes.size());
    try {
        image.LoadFromStream(stream);
    } catch (const Exception&) {
        return false;
    }
    return !image.Empty();
}

// One header field set to a value: a byte, or a 16-bit word in the format's byte order.
struct Patch {
    const char* what;
    size_t offset;
    unsigned value;
    // When set, value is written as a 16-bit word in the format's byte order; otherwise only its
    // low byte is written.
    bool word = false;
    // The verdict the content test must give on the patched file; by default it is a refusal.
    bool accepted = false;
};

struct Format {
    const char* name;
    // Makes the unpatched file; it is called once per test run, not while the table is built.
    std::function<Bytes()> make;
    bool bigEndian;
    std::function<bool(TStream&)> contentTest;
    std::function<bool(const Bytes&)> loads;
    std::vector<Patch> patches;
};

// Lets gtest print a parameter by its name instead of dumping its bytes and functions.
void PrintTo(const Format& format, std::ostream* os) { *os << format.name; }

// Works on a copy, so each patch starts from the original file. at() throws if the offset lies
// past the end of the file. As a worked example, word 475 big-endian at offset 0 writes 0x01 then
// 0xDB. Word 0x9118 little-endian writes 0x18 then 0x91.
Bytes Patched(Bytes bytes, const Patch& patch, bool bigEndian) {
    if (!patch.word) {
        bytes.at(patch.offset) = uint8_t(patch.value);
    } else if (bigEndian) {
        bytes.at(patch.offset) = uint8_t(patch.value >> 8);
        bytes.at(patch.offset + 1) = uint8_t(patch.value);
    } else {
        bytes.at(patch.offset) = uint8_t(patch.value);
        bytes.at(patch.offset + 1) = uint8_t(patch.value >> 8);
    }
    return bytes;
}

std::vector<Format> Formats() {
    // The first patch of each format is named as written or as built and expects acceptance. It is
    // the baseline that the unchanged file loads; the patches after it each alter one field.
    return {
        {"pcx", [] { return Made("a.pcx", Pillow("im = Image.radial_gradient('L').resize((21, 7)).convert('P'); im.save($out)")); },
         false, ContentTest<TPCXGraphic>, Loads<TPCXGraphic>,
         {{"as written", 0, 10, false, true},
          // Pillow and ImageMagick take ZSoft's manufacturer byte 10 only.
          {"manufacturer 12", 0, 12},
          {"manufacturer 0xCD", 0, 0xCD},
          {"version 3", 1, 3, false, true},
          {"version 4", 1, 4},
          {"encoding 0", 2, 0, false, true},
          {"encoding 2", 2, 2},
          {"window ends before it starts", 4, 0xFFFF, true, false},
          {"plane line shorter than the width", 66, 20, true, false}}},
        {"sgi", [] { return Made("a.sgi", Pillow("Image.radial_gradient('L').resize((21, 7)).convert('RGB').save($out)")); },
         true, ContentTest<TSGIGraphic>, Loads<TSGIGraphic>,
         {{"as written", 2, 0, false, true},
          {"magic", 0, 475, true},
          {"storage 2", 2, 2},
          {"3 bytes per sample", 3, 3},
          {"dimension 0", 4, 0, true},
          {"dimension 4", 4, 4, true},
          {"no channel", 10, 0, true},
          {"no row", 8, 0, true}}},
        {"targa", [] { return Made("a.tga", Pillow("Image.radial_gradient('L').resize((21, 7)).convert('RGB').save($out)")); },
         false, ContentTest<TTargaGraphic>, Loads<TTargaGraphic>,
         {{"as written", 2, 2, false, true},
          {"image type 4", 2, 4},
          {"colour-map type 2", 1, 2},
          {"pixel depth 12", 16, 12},
          {"colour-map entry size 8", 7, 8},
          {"colour-mapped 24-bit pixels", 2, 1}}},
        {"autodesk", [] {
             // Autodesk and RLA files come from the fixture builder with its default options,
             // since no program here writes them.
             const std::string path = test::TempDir() + "/a.cel";
             test::BuildFixture("autodesk '" + path + "'");
             return test::ReadFile(path);
         },
         false, ContentTest<TAutodeskGraphic>, Loads<TAutodeskGraphic>,
         {{"as built", 10, 8, false, true},
          {"magic", 0, 0x9118, true},
          {"4 bits per pixel", 10, 4},
          {"compressed", 11, 1},
          {"no column", 2, 0, true}}},
        {"rla", [] {
             const std::string path = test::TempDir() + "/a.rla";
             test::BuildFixture("rla '" + path + "'");
             return test::ReadFile(path);
         },
         true, ContentTest<TRLAGraphic>, Loads<TRLAGraphic>,
         {{"as built", 27, 0xFE, false, true},
          {"revision", 26, 0xFFFD, true},
          {"channel space", 580, 'a'},
          {"channel space in capitals", 580, 'R', false, true}}},
        {"bmp", [] { return Made("a.bmp", Pillow("Image.radial_gradient('L').resize((21, 7)).convert('RGB').save($out)")); },
         false, IsBmpStream, Loads<TBitmap>,
         {{"as written", 0, 'B', false, true},
          {"signature", 1, 'X'},
          {"information header of 100 bytes", 14, 100},
          {"OS/2 2.x header of 16 bytes", 14, 16, false, true},
          {"7 bits per pixel", 28, 7, true},
          {"no column", 18, 0, true},
          {"JPEG compression", 30, 4}}},
        {"ico", [] { return Made("a.ico", "convert -size 16x16 gradient:red-blue BMP3:$out.bmp && convert $out.bmp $out"); },
         false, IsIconStream, Loads<TIcon>,
         {{"as written", 2, 1, true, true},
          {"reserved word", 0, 1, true},
          // A cursor has the icon's layout; Pillow and ImageMagick read it too.
          {"cursor", 2, 2, true, true},
          {"type 3", 2, 3, true},
          {"no entry", 4, 0, true}}},
    };
}

class HeaderAgreement : public ::testing::TestWithParam<Format> {};

TEST_P(HeaderAgreement, ContentTestAcceptsWhatTheReaderLoads) {
    const Format& format = GetParam();
    const Bytes original = format.make();
    // An empty file means the command wrote nothing. Stopping here keeps Patched's at() from
    // throwing on every patch.
    ASSERT_FALSE(original.empty());
    for (const Patch& patch : format.patches) {
        SCOPED_TRACE(patch.what);
        const Bytes bytes = Patched(original, patch, format.bigEndian);
        TBytesStream stream(bytes.data(), bytes.size());
        const bool accepted = format.contentTest(stream);
        // A content test that moved the stream would mislead any reader probing the same stream
        // after it.
        EXPECT_EQ(stream.Position(), 0);
        EXPECT_EQ(accepted, patch.accepted);
        // The load must agree with the content test's actual verdict. Together with the check
        // above, both must also match the expected verdict. Loads reads from its own stream, so
        // the probe's position cannot affect it.
        EXPECT_EQ(format.loads(bytes), accepted);
    }
}

// Each instance is named after its format, so those names must stay valid test-name characters.
INSTANTIATE_TEST_SUITE_P(Readers, HeaderAgreement, ::testing::ValuesIn(Formats()),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vermaline
