/*
 * Holds the user-visible texts of the Qt window and its option dialogs as UTF-8 string constants,
 * grouped by the window or dialog that shows them. Items turns a fixed list of them into a
 * QStringList. Lists for choice boxes are arrays taken by position, and file filters are single
 * strings of description and mask pairs.
 */
#pragma once
// Every text of the main window and of its dialogs, in one table, so that a translation replaces
// them together. The batch's status texts are in app/batch.h and the error messages beside the
// code that raises them (the messages namespaces of app/ and formats/); the command line shares
// those.
#include <cstddef>

#include <QStringList>

namespace vermaline::gui::texts {

inline constexpr const char* kApplicationName = "Vermaline";

// ---- The main window
inline constexpr const char* kForm1Caption = "Vermaline 2.1";
inline constexpr const char* kSourceGroup = "Images sources";
inline constexpr const char* kSourceFolderHint = "Emplacement des images sources";
inline constexpr const char* kSourceFilesHint = "Fichiers sources";
inline constexpr const char* kSubfolders = "Inclure les sous-dossiers";
// The recreated sub-folders are the ones ExpandInputs and AddSubfolders mirror under the
// destination.
inline constexpr const char* kSubfoldersHint = "Convertit aussi les images des sous-dossiers, recréés dans la destination";
inline constexpr const char* kDestinationGroup = "Images de destination";
inline constexpr const char* kDestinationFolderHint = "Emplacement des images cibles";
inline constexpr const char* kPreviewHint = "Image en cours";
// An ampersand marks the following letter as the Qt keyboard shortcut (Alt+C here) and is not
// displayed; a literal ampersand would need doubling.
inline constexpr const char* kConvert = "&Convertir";
inline constexpr const char* kConvertHint = "Convertit les images sélectionnées";
inline constexpr const char* kStop = "&Arrêter";
inline constexpr const char* kClose = "&Fermer";
inline constexpr const char* kCloseHint = "Ferme l'application";
inline constexpr const char* kSizeGroup = "Taille";
inline constexpr const char* kSameSize = "Identique";
inline constexpr const char* kSameSizeHint = "Garde la taille originale de l'image";
inline constexpr const char* kProportional = "Proportionnelle";
inline constexpr const char* kProportionalHint = "Modifie proportionnellement la taille de l'image";
inline constexpr const char* kFixed = "Fixe";
inline constexpr const char* kFixedHint = "Fixe les dimensions de l'image";
inline constexpr const char* kPercentSign = "%";
inline constexpr const char* kTimes = "x";
inline constexpr const char* kWidthHint = "Largeur";
inline constexpr const char* kHeightHint = "Hauteur";
inline constexpr const char* kFit = "Conserver les proportions";
inline constexpr const char* kFitHint = "L'image garde ses proportions et tient dans Largeur x Hauteur";
inline constexpr const char* kNoEnlarge = "Ne pas agrandir";
inline constexpr const char* kNoEnlargeHint = "Une image plus petite garde sa taille";
inline constexpr const char* kColoursGroup = "Couleurs";
// The colour depths, by position; settings.cpp saves the chosen index as the integer "Couleurs",
// so inserting or reordering items changes what a stored value selects.
inline constexpr const char* kColourItems[] = {"Identiques", "Monochrome", "16 couleurs", "256 couleurs",
                                               "Vraies couleurs"};
inline constexpr const char* kPalette = "Palette :";
inline constexpr const char* kPaletteItems[] = {"optimisée", "fixe"};
// The diffusion named here is the Floyd-Steinberg mode that ReduceToOptimizedPalette uses for its
// optimised palettes.
inline constexpr const char* kPaletteHint =
    "Optimisée : une palette faite pour chaque image, avec diffusion d'erreur ; fixe : les palettes "
    "standard, à la couleur la plus proche";
inline constexpr const char* kScale = "Échelle";
inline constexpr const char* kScaleHint = "Redimensionne l'image";
inline constexpr const char* kVisualise = "Visualiser";
inline constexpr const char* kVisualiseHint = "Visualise pendant la conversion";
inline constexpr const char* kDelete = "Effacer";
inline constexpr const char* kDeleteHint = "Efface les images après conversion";
inline constexpr const char* kFormat = "Format :";
inline constexpr const char* kFormatHint = "Définit le format cible";
inline constexpr const char* kOptions = "&Options…";
inline constexpr const char* kOptionsHint = "Règle les options du format cible";
inline constexpr const char* kIfExists = "Si la sortie existe :";
// Stored by position as the integer "SiSortieExiste", as the other item lists are under their own
// names.
inline constexpr const char* kIfExistsItems[] = {"Remplacer", "Ignorer", "Renommer"};
inline constexpr const char* kIfExistsHint = "Remplace, garde (l'image est ignorée) ou garde en écrivant nom-1, nom-2…";
inline constexpr const char* kBackground = "&Fond…";
inline constexpr const char* kBackgroundHint = "Couleur sous les images transparentes";
inline constexpr const char* kBackgroundDialog = "Couleur de fond";
inline constexpr const char* kProgressHint = "Indique la progression de la conversion";
inline constexpr const char* kProblems =
    "Certains fichiers n'ont pas été convertis, ou l'ont été avec des avertissements :";
inline constexpr const char* kWarning = "attention";
inline constexpr const char* kAskStop = "Arrêter la conversion ?";
// Ends with ": " so that the missing folder's path can follow on the same line.
inline constexpr const char* kNoSuchFolder = "Dossier introuvable : ";

// The filter lists: pairs of a description and its masks, separated by "|". The source list's
// first entry, kAllImages, comes before kSourceFilter and names every registered extension.
inline constexpr const char* kAllImages = "Toutes les images";
// The compiler joins adjacent literals, so a piece ending in "Images " continues its description
// on the next line. Only "|" separates descriptions from masks and one entry from the next, and
// ";" separates masks.
inline constexpr const char* kSourceFilter =
    "Images Bitmap|*.bmp;*.dib;*.rle|Images JPEG|*.jpg;*.jpeg;*.jpe;*.jfif|Images "
    "Compuserve|*.gif|Images ZSoft|*.pcx;*.pcc;*.scr|Métafichiers Windows|*.wmf;*.emf|Images TIFF|*.tif;*.tiff;*.fax|"
    "Images TrueVision|*.tga;*.vst;*.icb;*.vda;*.win|Kodak Photo-CD|*.pcd|Images Portable Pixmap|*.ppm;*.pgm;*.pbm|"
    "Images Photoshop|*.psd;*.pdd|Images Paint Shop Pro|*.psp|Images PNG|*.png|Images SGI|*.sgi;*.rgb;*.rgba;*.bw|"
    "Icônes Windows|*.ico|Images PostScript encapsulé|*.eps|Images Alias/Wavefront|*.rla;*.rpf|"
    "Images Autodesk|*.cel;*.pic|Images Dr. Halo|*.cut";
// Its entries run in the same order as the cases of EncodeOutput's switch: bitmap, JPEG, Windows
// and enhanced metafile, GIF, TIFF, Targa, PNG.
inline constexpr const char* kOutputFilter =
    "Image Bitmap|*.bmp|Image JPEG|*.jpg|Métafichier Windows|*.wmf|Métafichier amélioré|*.emf|Image "
    "GIF|*.gif|Image TIFF|*.tif|Image TrueVision|*.tga|Image PNG|*.png";

// ---- What the option dialogs share
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Annuler";
inline constexpr const char* kDontAskAgain = "Ne plus demander";
// Each option dialog has its own stored flag: JPEGNePlusDemander, GIFNePlusDemander,
// MetafichierNePlusDemander and PNGNePlusDemander in settings.cpp.
inline constexpr const char* kDontAskAgainHint =
    "« Convertir » prend ces options sans afficher cette boîte ; « Options… » l'affiche toujours";

// ---- "Options JPEG"
inline constexpr const char* kForm2Caption = "Options JPEG";
inline constexpr const char* kPixelFormat = "Format de pixel";
inline constexpr const char* kPixelFormatItems[] = {"24 bits", "8 bits"};
inline constexpr const char* kPixelFormatHint = "Choisit le format de couleur";
inline constexpr const char* kPerformance = "Performance";
inline constexpr const char* kPerformanceItems[] = {"Qualité", "Vitesse"};
inline constexpr const char* kPerformanceHint = "Choisit le mode d'affichage";
inline constexpr const char* kGrayscale = "Échelle de gris";
inline constexpr const char* kGrayscaleHint = "Image couleur ou grise";
inline constexpr const char* kCompression = "Compression";
inline constexpr const char* kRate = "Taux :";
// The rate is kept as text under "JPEGCompression"; on loading, its integer also positions the
// quality bar.
inline constexpr const char* kRateHint = "Compression (1=qualité, 100=faible taille)";
inline constexpr const char* kRateScale = "/1";
inline constexpr const char* kQuality = "Qualité";
inline constexpr const char* kQualityHint = "Fixe la qualité de l'image";
inline constexpr const char* kSize = "Taille";

// ---- "Options GIF"
inline constexpr const char* kForm3Caption = "Options GIF";
inline constexpr const char* kVersion = "Version";
// Stored by position as "GIFVersion", like the compression under "GIFCompression" and the dither
// under "GIFDither".
inline constexpr const char* kVersionItems[] = {"Inconnue", "GIF 87a", "GIF 89a"};
inline constexpr const char* kVersionHint = "Non disponible actuellement";
inline constexpr const char* kGifCompressionItems[] = {"GIF LZW", "GIF RLE"};
inline constexpr const char* kGifCompressionHint = "Fixe la méthode de compression";
inline constexpr const char* kDither = "Tramage";
inline constexpr const char* kDitherItems[] = {"Couleur proche", "Floyd-Steinberg", "Stucki", "Sierra",
                                               "JaJuNi", "Stevenson-Arce", "Burkes"};
inline constexpr const char* kDitherHint = "Choisit le mode utilisé pour réduire le nombre de couleurs";
inline constexpr const char* kTransparency = "Transparence";
// The field's text is stored as text under "GIFCouleurT".
inline constexpr const char* kTransparencyHint = "Choisit la couleur de transparence (0-255)";
inline constexpr const char* kColour = "Couleur :";
inline constexpr const char* kQuantizer = "Palette optimisée";
inline constexpr const char* kQuantizerItems[] = {"Octree (rapide)", "Meilleure"};
// In ReduceToOptimizedPalette, qtBest selects rmQuantizeBest and every other quantizer rmQuantize;
// the list's position is stored as "Quantificateur".
inline constexpr const char* kQuantizerHint = "Construit les palettes optimisées : octree, ou affinée par k-moyennes";

// ---- "Propriétés du métafichier"
inline constexpr const char* kForm4Caption = "Propriétés du métafichier";
inline constexpr const char* kDimensions = "Dimensions en pixels";
inline constexpr const char* kDimensionsHint = "Dimensions de l'image";
inline constexpr const char* kWidth = "Largeur :";
inline constexpr const char* kHeight = "Hauteur :";
// MetafileFrame falls back on the picture's target size when a width or height field is absent.
inline constexpr const char* kOwnSize = "de l'image";   // an empty size field
inline constexpr const char* kAuthor = "Auteur :";
inline constexpr const char* kAuthorHint = "Auteur ou application créatrice de l'image";
inline constexpr const char* kDescription = "Description :";
inline constexpr const char* kDescriptionHint = "Description de l'image";

// ---- "Options PNG"
inline constexpr const char* kForm5Caption = "Options PNG";
inline constexpr const char* kLevel = "Niveau :";
// EncodeOutput passes the dialog's level only once the dialog was accepted, and kDefaultPngLevel
// otherwise.
inline constexpr const char* kLevelHint = "Compression (0=aucune, 9=faible taille)";
inline constexpr const char* kLevelScale = "0-9";

// The items of a list of the table, as Qt takes them.
template <std::size_t N>
QStringList Items(const char* const (&items)[N]) {
    QStringList list;
    // QString::fromUtf8 decodes each item, so the table's accented texts (é, «, …) must be saved
    // as UTF-8; N comes from the array, so the whole list is taken.
    for (const char* item : items) list << QString::fromUtf8(item);
    return list;
}

} // namespace vermaline::gui::texts
