#pragma once
// The size a picture is drawn at and written in.
#include <cstdint>

namespace vermaline {

namespace messages {
// A target of zero or negative width or height: nothing is drawn, so nothing may be written.
inline constexpr const char* kInvalidTargetSize = "Taille de l'image cible incorrecte (%d x %d).";
} // namespace messages

struct TTargetSize {
    int32_t Width = 0;
    int32_t Height = 0;
    friend bool operator==(const TTargetSize&, const TTargetSize&) = default;
};

// Raises EInvalidGraphicOperation kInvalidTargetSize unless both sides are positive.
void CheckTargetSize(TTargetSize size);

} // namespace vermaline
