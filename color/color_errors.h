/*
 * Defines the exception raised when colour conversion fails, together with its message texts. Four
 * messages are in French and the two subsampling ones in English.
 */
#pragma once
// The colour manager's exception and its message texts (shared by the code and its tests).
#include <string>

#include "base/exceptions.h"

namespace vermaline {

class EColorConversionError : public Exception {
public:
    explicit EColorConversionError(const std::string& message) : Exception(message) {}
};

namespace color_messages {
inline constexpr const char* kInvalidBitsPerSample =
    "Profondeur des couleurs invalide. Elle doit être de 1, 2, 4, 8 ou 16 bits par échantillon.";
inline constexpr const char* kInvalidSamplesPerPixel =
    "Le nombre d'échantillons par pixel ne correspond pas au format des couleurs.";
inline constexpr const char* kIndexedMismatch =
    "La conversion entre les formats de pixels indexés et non indexés n'est pas prise en charge.";
inline constexpr const char* kNoConverter =
    "La conversion des couleurs a échoué : aucune méthode appropriée trouvée.";
// Subsampling factors may only be 1, 2 or 4.
inline constexpr const char* kInvalidSubsampling = "Subsampling value is invalid. Allowed are 1, 2 and 4.";
// The vertical factor may not exceed the horizontal one.
inline constexpr const char* kVerticalSubsampling =
    "Vertical subsampling value must be <= horizontal subsampling value.";
} // namespace color_messages

} // namespace vermaline
