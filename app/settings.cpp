/*
 * Loads and saves the window's settings as values under one registry key. The kSettingValues table
 * drives both directions, pairing each setting with its stored name and kind. Apply and Store move
 * one value between the registry and the window, choosing TSettingsWindow's text, check-box or
 * index accessor by kind.
 */
#include "app/settings.h"

#include <exception>

#include "base/str_to_int.h"
#include "platform/system/registry.h"

namespace vermaline {

// The names are the stored value names, so renaming one loses what earlier runs saved. The
// declared size of 33 must be raised along with any new entry. The order is also the loading
// order, which matters when a value fails.
const std::array<TSettingValue, 33> kSettingValues = {{
    {TSetting::stSourceFolder, "DossierDepart", TSettingKind::skText},
    {TSetting::stDestinationFolder, "DossierArrivee", TSettingKind::skText},
    {TSetting::stScale, "Redimensionner", TSettingKind::skBoolean},
    {TSetting::stVisualise, "Visualiser", TSettingKind::skBoolean},
    {TSetting::stDelete, "Effacer", TSettingKind::skBoolean},
    {TSetting::stPercent, "Proportion", TSettingKind::skText},
    {TSetting::stWidth, "TailleX", TSettingKind::skText},
    {TSetting::stHeight, "TailleY", TSettingKind::skText},
    {TSetting::stOutputFormat, "FiltreCible", TSettingKind::skInteger},
    {TSetting::stJpegPixelFormat, "JPEGPixelFormat", TSettingKind::skInteger},
    {TSetting::stJpegPerformance, "JPEGPerformance", TSettingKind::skInteger},
    {TSetting::stJpegGrayscale, "JPEGGrayscale", TSettingKind::skBoolean},
    {TSetting::stJpegRate, "JPEGCompression", TSettingKind::skText},
    {TSetting::stGifCompression, "GIFCompression", TSettingKind::skInteger},
    {TSetting::stGifDither, "GIFDither", TSettingKind::skInteger},
    {TSetting::stGifVersion, "GIFVersion", TSettingKind::skInteger},
    {TSetting::stGifColor, "GIFCouleurT", TSettingKind::skText},
    {TSetting::stPngLevel, "PNGLevel", TSettingKind::skInteger},
    {TSetting::stFit, "ConserverProportions", TSettingKind::skBoolean},
    {TSetting::stNoEnlarge, "NePasAgrandir", TSettingKind::skBoolean},
    {TSetting::stSubfolders, "SousDossiers", TSettingKind::skBoolean},
    {TSetting::stIfExists, "SiSortieExiste", TSettingKind::skInteger},
    {TSetting::stBackground, "CouleurFond", TSettingKind::skInteger},
    {TSetting::stColorDepth, "Couleurs", TSettingKind::skInteger},
    {TSetting::stSizeMode, "ModeTaille", TSettingKind::skInteger},
    {TSetting::stWindow, "Fenetre", TSettingKind::skText},
    {TSetting::stMaximised, "FenetreAgrandie", TSettingKind::skBoolean},
    {TSetting::stJpegDontAsk, "JPEGNePlusDemander", TSettingKind::skBoolean},
    {TSetting::stGifDontAsk, "GIFNePlusDemander", TSettingKind::skBoolean},
    {TSetting::stMetafileDontAsk, "MetafichierNePlusDemander", TSettingKind::skBoolean},
    {TSetting::stPngDontAsk, "PNGNePlusDemander", TSettingKind::skBoolean},
    {TSetting::stPalette, "Palette", TSettingKind::skInteger},
    {TSetting::stQuantizer, "Quantificateur", TSettingKind::skInteger},
}};

namespace {

void Apply(const TRegistry& registry, const TSettingValue& value, TSettingsWindow& window) {
    switch (value.Kind) {
    case TSettingKind::skText: {
        const std::string text = registry.ReadString(value.Name);
        window.SetText(value.Setting, text);
        // The rate field first shows the stored text; the quality bar then takes its number.
        if (value.Setting == TSetting::stJpegRate) window.SetJpegRatePosition(StrToInt(text));
        break;
    }
    case TSettingKind::skBoolean: window.SetChecked(value.Setting, registry.ReadBool(value.Name)); break;
    case TSettingKind::skInteger: window.SetIndex(value.Setting, registry.ReadInteger(value.Name)); break;
    }
}

void Store(TRegistry& registry, const TSettingValue& value, TSettingsWindow& window) {
    switch (value.Kind) {
    case TSettingKind::skText: {
        std::string text = window.Text(value.Setting);
        // The rate is written back as the plain decimal text of the integer StrToInt reads.
        // SaveSettings has no catch, so a throw here leaves this value and the later ones
        // unwritten.
        if (value.Setting == TSetting::stJpegRate) text = std::to_string(StrToInt(text));
        registry.WriteString(value.Name, text);
        break;
    }
    case TSettingKind::skBoolean: registry.WriteBool(value.Name, window.Checked(value.Setting)); break;
    case TSettingKind::skInteger: registry.WriteInteger(value.Name, window.Index(value.Setting)); break;
    }
}

} // namespace

void LoadSettings(TRegistry& registry, TSettingsWindow& window) {
    // Opened without creating it: on a first run there is no key, and every control keeps its
    // default.
    if (!registry.OpenKey(kSettingsKey, false)) return;
    try {
        for (const TSettingValue& value : kSettingValues) Apply(registry, value, window);
    } catch (const std::exception&) {
        // Swallowed: the values before the failing one stay applied, the failing one and those
        // after it leave their controls as they are.
    }
    // Reached after the catch too, so the key is closed whether or not loading failed.
    registry.CloseKey();
}

void SaveSettings(TRegistry& registry, TSettingsWindow& window) {
    // Passing true creates the key if it is absent; every value in the table is then written,
    // replacing what was stored.
    registry.OpenKey(kSettingsKey, true);
    for (const TSettingValue& value : kSettingValues) Store(registry, value, window);
    registry.CloseKey();
}

} // namespace vermaline
