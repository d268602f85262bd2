#pragma once
// The options of the main window and of the JPEG, GIF and PNG dialogs, kept between runs as
// values of one registry key: the seventeen of the first versions, then those of later options
// (the PNG level, the size box, sub-folders, existing outputs, the background, the colours, the
// size mode, the window's place, whether each dialog is shown at "&Convertir", the palette and
// the quantizer). A store written
// by an earlier version lacks the later values only, and loading stops there with every earlier
// value applied. They are loaded into the controls when the main window is first shown and
// written back from them when it closes.
#include <array>
#include <cstdint>
#include <string>

namespace vermaline {

class TRegistry;

// Under the current user's root.
inline constexpr const char* kSettingsKey = "\\Software\\Morvane\\Q.Z.M.\\2";

// The controls whose state is stored, in the order in which they are loaded and saved.
enum class TSetting : int {
    stSourceFolder,        // the source folder list
    stDestinationFolder,   // the destination folder list
    stScale,               // "Échelle"
    stVisualise,           // "Visualiser"
    stDelete,              // "Effacer"
    stPercent,             // the percentage field
    stWidth,               // "Largeur"
    stHeight,              // "Hauteur"
    stOutputFormat,        // the output format list
    stJpegPixelFormat,     // "Format de pixel"
    stJpegPerformance,     // "Performance"
    stJpegGrayscale,       // "Échelle de gris"
    stJpegRate,            // the JPEG rate field (and its quality bar)
    stGifCompression,      // "Compression"
    stGifDither,           // "Tramage"
    stGifVersion,          // "Version"
    stGifColor,            // the GIF transparency colour field
    stPngLevel,            // the PNG dialog's deflate level
    stFit,                 // "Conserver les proportions"
    stNoEnlarge,           // "Ne pas agrandir"
    stSubfolders,          // "Inclure les sous-dossiers"
    stIfExists,            // "Si la sortie existe"
    stBackground,          // the colour under transparent pictures, 0xRRGGBB
    stColorDepth,          // "Couleurs"
    stSizeMode,            // "Identique", "Proportionnelle" or "Fixe"
    stWindow,              // the main window's place and size, "x,y,width,height"
    stMaximised,           // the main window fills the screen
    stJpegDontAsk,         // "Ne plus demander" of the JPEG dialog
    stGifDontAsk,          // of the GIF dialog
    stMetafileDontAsk,     // of the metafile dialog
    stPngDontAsk,          // of the PNG dialog
    stPalette,             // "Palette" of "Couleurs": 0 optimised, 1 fixed
    stQuantizer,           // the GIF dialog's optimised palette: 0 octree, 1 best
};

// Texts are registry strings; booleans (0 or 1, true when not 0) and integers are 32-bit
// registry numbers.
enum class TSettingKind : uint8_t { skText, skBoolean, skInteger };

struct TSettingValue {
    TSetting Setting;
    const char* Name;
    TSettingKind Kind;
};

extern const std::array<TSettingValue, 33> kSettingValues;

// The controls the values are loaded into and saved from, as they stand.
class TSettingsWindow {
public:
    virtual ~TSettingsWindow() = default;

    virtual std::string Text(TSetting setting) = 0;
    virtual void SetText(TSetting setting, const std::string& text) = 0;
    virtual bool Checked(TSetting setting) = 0;
    virtual void SetChecked(TSetting setting, bool checked) = 0;
    // An item index, -1 when no item is selected.
    virtual int32_t Index(TSetting setting) = 0;
    virtual void SetIndex(TSetting setting, int32_t index) = 0;
    // Moves the JPEG quality bar, whose change handler rewrites the rate field.
    virtual void SetJpegRatePosition(int32_t position) = 0;
};

// Applies the stored values in order and never fails: without the key nothing is loaded; a value
// that is missing, of the other type or cannot be applied ends the loading there.
void LoadSettings(TRegistry& registry, TSettingsWindow& window);

// Writes the values in order, creating the key. The JPEG rate is stored as the integer
// its field holds; a field that holds none raises EConvertError with the values from the 13th on unwritten.
// A store that cannot be written raises ERegistryException.
void SaveSettings(TRegistry& registry, TSettingsWindow& window);

} // namespace vermaline
