/*
 * Checks the shared graphic helpers: French error messages with "%s" arguments substituted in
 * turn, byte-order swaps at unaligned addresses, and the base class's content test, which refuses
 * even a bitmap signature without moving the stream.
 */
#include "formats/vantor_graphic.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "formats/platform/exceptions.h"

namespace vermaline {
namespace {

std::string RaisedMessage(const std::function<void()>& raise) {
    try {
        raise();
    } catch (const EInvalidGraphic& e) {
        return e.what();
    }
    return "(nothing raised)";
}

TEST(GraphicErrors, FormatSubstitutesStringsInTurn) {
    // An argument may itself be a message constant, substituted into the first "%s" before the
    // text fills the second.
    EXPECT_EQ(RaisedMessage([] { RaiseGraphicErrorFmt(vsUnsupportedFeature, {vsCompressionScheme, "TIF/TIFF"}); }),
              "Ne peux pas charger l'image. Le procédé de compression n'est pas supporté par les fichiers TIF/TIFF.");
    EXPECT_EQ(RaisedMessage([] { RaiseGraphicErrorFmt(vsInvalidImage, {"PNG"}); }),
              "Ne peux pas charger l'image. Format de fichier PNG invalide ou inattendue.");
    // "%%" yields one "%", and a substituted "%s" is not expanded again.
    EXPECT_EQ(RaisedMessage([] { RaiseGraphicErrorFmt("100%% %s", {"%s"}); }), "100% %s");
    EXPECT_EQ(RaisedMessage([] { RaiseGraphicError(vsUnknownCriticalChunk); }), vsUnknownCriticalChunk);
}

TEST(ByteOrder, SwapsInPlaceWithoutAlignment) {
    // The swaps start at offset 1, so they run unaligned; the 0xFF byte shows nothing before is
    // touched.
    std::array<uint8_t, 9> bytes{0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    SwapShortArray(bytes.data() + 1, 2);
    EXPECT_EQ(bytes, (std::array<uint8_t, 9>{0xFF, 0x02, 0x01, 0x04, 0x03, 0x05, 0x06, 0x07, 0x08}));
    // Two 32-bit values over bytes 1 to 8: 02 01 04 03 becomes 03 04 01 02.
    SwapLongArray(bytes.data() + 1, 2);
    EXPECT_EQ(bytes, (std::array<uint8_t, 9>{0xFF, 0x03, 0x04, 0x01, 0x02, 0x08, 0x07, 0x06, 0x05}));
    EXPECT_EQ(SwapLong(0x11223344u), 0x44332211u);
}

TEST(VantorGraphic, BaseAcceptsNoContent) {
    // Begins with the bitmap signature "BM", yet the base still refuses.
    const uint8_t data[] = {'B', 'M', 0, 0};
    TBytesStream stream(data, sizeof data);
    EXPECT_FALSE(TVantorGraphic::CanLoad(stream));
    EXPECT_EQ(stream.Position(), 0);
}

} // namespace
} // namespace vermaline
