/*
 * Turns the command line's arguments into a TCommandLine. Long options take their value after "="
 * or from the next argument; short ones map to long names first. Each name is dispatched through
 * one of two tables, valued options or flags, whose handlers write into the line or its
 * TConversionOptions. Any malformed value, unknown option or missing input throws TUsageError
 * through Fail, with a French message naming the option. Non-option arguments, and all after "--",
 * are inputs.
 */
#include "app/cli/cli_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <map>
#include <string_view>

#include "writers/png_output.h"
#include "base/str_to_int.h"
#include "base/exceptions.h"

namespace vermaline::cli {

// Text only: nothing parses it, so an option added to the tables below needs its line here too.
const char* const kHelpText =
    "Usage : vermaline-convert [OPTIONS] FICHIER|DOSSIER...\n"
    "Convertit des images par lots, comme la fenêtre de Vermaline : chaque FICHIER est écrit\n"
    "dans le dossier de destination sous son nom de base, avec l'extension du format choisi.\n"
    "Un DOSSIER donne chacune des images qu'il contient (fichiers cachés exceptés).\n"
    "\n"
    "  -o, --output DOSSIER     dossier de destination, créé avec ses parents s'il n'existe\n"
    "                           pas (par défaut : le dossier courant)\n"
    "  -f, --format FMT         bmp jpg wmf emf gif tif tga png (par défaut bmp)\n"
    "  -s, --size TAILLE        same | N% | LxH (par défaut same)\n"
    "      --fit                avec LxH : garde les proportions, l'image tient dans LxH\n"
    "      --no-enlarge         n'agrandit jamais (une image plus petite garde sa taille)\n"
    "      --background COULEUR couleur sous les images transparentes : un nom de couleur CSS\n"
    "                           de base (white, black, red, silver…) ou #RRVVBB (par défaut\n"
    "                           white)\n"
    "  -c, --colors PROFONDEUR  same | mono | 16 | 256 | true (par défaut same) ;\n"
    "                           profondeur pour bmp, tif, tga et png (mono, 16 et 256\n"
    "                           donnent un PNG à palette) ; pour gif, mono donne noir et\n"
    "                           blanc, 16 et 256 une palette optimisée de 16 ou 256\n"
    "                           couleurs, same et true la palette web de 216 couleurs\n"
    "      --palette optimized|fixed\n"
    "                           palette de mono, 16 et 256 pour bmp, tif, tga et png :\n"
    "                           optimisée pour chaque image, avec diffusion d'erreur\n"
    "                           Floyd-Steinberg (par défaut), ou les palettes fixes (noir\n"
    "                           et blanc, les 16 couleurs VGA, le cube 6x6x6) à la couleur\n"
    "                           la plus proche\n"
    "      --quantizer octree|best\n"
    "                           construction des palettes optimisées, gif compris : octree\n"
    "                           (par défaut, rapide), ou best, affinée par k-moyennes, à la\n"
    "                           couleur exacte la plus proche (avec best, same et true\n"
    "                           donnent un gif de 256 couleurs optimisées)\n"
    "      --jpeg-rate R        taux de compression JPEG de 0 à 100, comme la boîte\n"
    "                           « Options JPEG » : qualité 100 - R (par défaut qualité 90)\n"
    "      --jpeg-grayscale     JPEG en niveaux de gris\n"
    "      --gif-compression lzw|rle\n"
    "      --gif-dither nearest|floyd-steinberg|stucki|sierra|jajuni|stevenson-arce|burkes\n"
    "      --gif-background N   couleur de fond (ses 8 bits de poids faible) ;\n"
    "                           le GIF garde la transparence de la source : un pixel\n"
    "                           opaque à moins de moitié devient transparent, les autres\n"
    "                           sont posés sur la couleur de --background\n"
    "      --png-level N        niveau de compression PNG de 0 (aucune) à 9 (la plus\n"
    "                           forte), comme la boîte « Options PNG » (par défaut 6) ;\n"
    "                           le PNG garde la transparence de la source (canal alpha)\n"
    "      --metafile-size LxH  dimensions du métafichier (par défaut : celles de l'image)\n"
    "      --metafile-author TEXTE\n"
    "      --metafile-description TEXTE\n"
    "                           auteur et description enregistrés dans le métafichier\n"
    "      --delete-source      efface chaque source une fois sa sortie complète\n"
    "                           (définitivement)\n"
    "      --trash-source       met chaque source à la corbeille une fois sa sortie\n"
    "                           complète (comme « Effacer » dans la fenêtre)\n"
    "  -r, --recursive          convertit aussi les sous-dossiers des DOSSIERs, recréés sous\n"
    "                           le dossier de destination (les liens vers des dossiers ne\n"
    "                           sont pas suivis)\n"
    "      --if-exists overwrite|skip|rename\n"
    "                           une sortie qui existe déjà est remplacée (par défaut),\n"
    "                           laissée (la source est ignorée), ou gardée, la nouvelle\n"
    "                           sortie prenant le premier nom libre nom-1.ext, nom-2.ext…\n"
    "      --keep-dates         chaque sortie prend la date de modification de sa source\n"
    "      --keep-metadata      recopie les données EXIF de la source dans les sorties JPEG\n"
    "                           (orientation remise à l'endroit ; par défaut, aucune)\n"
    "      --no-auto-orient     garde les pixels tels qu'enregistrés (sans cette option,\n"
    "                           l'orientation EXIF d'une photo ou l'étiquette Orientation\n"
    "                           d'un TIFF redresse l'image)\n"
    "      --all-frames         écrit chaque page d'un TIFF, chaque image d'un GIF animé\n"
    "                           (composée comme l'animation l'affiche) et chaque image\n"
    "                           d'une icône sous nom-1.ext, nom-2.ext… (par défaut : la\n"
    "                           première seule ; un fichier d'une seule image garde nom.ext)\n"
    "      --dry-run            affiche ce qui serait écrit, ignoré ou refusé, sans rien\n"
    "                           écrire ni effacer\n"
    "      --files-from LISTE   lit des fichiers à convertir dans LISTE, un par ligne\n"
    "                           (« - » : l'entrée standard)\n"
    "      --null               les noms de LISTE sont séparés par des caractères NUL\n"
    "  -j, --jobs N             fichiers convertis en parallèle (par défaut : un par cœur)\n"
    "      --info               affiche les propriétés de chaque image au lieu de convertir\n"
    "  -q, --quiet              pas de ligne de progression (sur un terminal, elle montre\n"
    "                           le temps écoulé et une estimation du temps restant)\n"
    "  -h, --help               affiche cette aide\n"
    "      --version            affiche la version\n"
    "\n"
    "Quand plusieurs fichiers donnent le même nom de sortie, seul le premier sur la ligne de\n"
    "commande est converti : chacun des suivants est refusé (ni écrit, ni effacé), avec un\n"
    "message qui nomme les deux fichiers. Un fichier dont la sortie remplacerait un autre des\n"
    "fichiers donnés n'est pas converti. Chaque échec est signalé sur la sortie d'erreur par\n"
    "« FICHIER : message », chaque problème sans gravité par « FICHIER : attention : message ».\n"
    "Code de sortie : 0 si tout est converti, 1 si un fichier a échoué, 2 pour une erreur\n"
    "d'utilisation.\n";

namespace {

// [[noreturn]] lets Integer, Choice and Colour end on a call to Fail with no return after it.
[[noreturn]] void Fail(const std::string& message) { throw TUsageError{message}; }

// Any text StrToInt refuses becomes a usage error naming the option and the value, e.g. "--jobs
// deux".
int32_t Integer(const std::string& option, const std::string& value) {
    try {
        return StrToInt(value);
    } catch (const EConvertError&) {
        Fail("valeur incorrecte pour " + option + " : « " + value + " » (nombre entier attendu)");
    }
}

// "WxH" (or "W×H") into two texts, each checked as an integer.
std::pair<std::string, std::string> Dimensions(const std::string& option, const std::string& value) {
    // The split is the first 'x' or 'X'; only without one is the "×" sign looked for, and skip is
    // then its length in bytes, so a multi-byte encoding is stepped over whole. "640x480" gives
    // "640" and "480".
    size_t split = value.find_first_of("xX");
    size_t skip = 1;
    if (split == std::string::npos) {
        split = value.find("×");
        skip = std::string_view("×").size();
    }
    const auto wrong = [&] {
        Fail("valeur incorrecte pour " + option + " : « " + value + " » (LxH attendu, par exemple 640x480)");
    };
    if (split == std::string::npos) wrong();
    // Both sides are returned as text, as the options store them; each is only checked to convert.
    std::string width = value.substr(0, split), height = value.substr(split + skip);
    for (const std::string& side : {width, height}) {
        try {
            StrToInt(side);
        } catch (const EConvertError&) {
            wrong();
        }
    }
    return {width, height};
}

// Exact, case-sensitive match; the result is the name's position, e.g. "gif" among the formats
// gives 4, which callers store or cast to an enum.
int Choice(const std::string& option, const std::string& value, std::initializer_list<std::string_view> names) {
    int index = 0;
    for (std::string_view name : names) {
        if (value == name) return index;
        ++index;
    }
    Fail("valeur inconnue pour " + option + " : " + value);
}

// The colours of CSS's basic list, and #RRGGBB.
uint32_t Colour(const std::string& option, const std::string& value) {
    static const std::map<std::string, uint32_t, std::less<>> kNames = {
        {"black", 0x000000}, {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"grey", 0x808080},
        {"white", 0xFFFFFF}, {"maroon", 0x800000}, {"red", 0xFF0000},    {"purple", 0x800080},
        {"fuchsia", 0xFF00FF}, {"green", 0x008000}, {"lime", 0x00FF00},  {"olive", 0x808000},
        {"yellow", 0xFFFF00}, {"navy", 0x000080},  {"blue", 0x0000FF},   {"teal", 0x008080},
        {"aqua", 0x00FFFF}};
    std::string lower = value;
    // Lowercased first, so "White" and "#FFA500" match as "white" and "#ffa500".
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (auto it = kNames.find(lower); it != kNames.end()) return it->second;
    // Exactly '#' and six hex digits: "#FFA500" parses in base 16 to 0xFFA500, the same 0xRRGGBB
    // packing as the names.
    if (lower.size() == 7 && lower[0] == '#' &&
        lower.find_first_not_of("0123456789abcdef", 1) == std::string::npos)
        return static_cast<uint32_t>(std::stoul(lower.substr(1), nullptr, 16));
    Fail("valeur incorrecte pour " + option + " : « " + value + " » (nom de couleur ou #RRVVBB attendu)");
}

void SetSize(TSizeOptions& size, const std::string& value) {
    if (value == "same") {
        size.Mode = TSizeMode::smSame;
    } else if (!value.empty() && value.back() == '%') {
        size.Mode = TSizeMode::smProportional;
        size.Percent = value.substr(0, value.size() - 1);
        Integer("--size", size.Percent);
    } else {
        size.Mode = TSizeMode::smFixed;
        std::tie(size.Width, size.Height) = Dimensions("--size", value);
    }
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    TCommandLine line;
    TConversionOptions& o = line.Options;
    // Options given for a dialog count as its settings accepted; the JPEG rate then defaults to
    // the quality an unaccepted dialog gives, 90.
    o.Jpeg.Rate = "10";
    // Author and description start empty, so a metafile carries them only when given.
    o.Metafile.Author.clear();
    o.Metafile.Description.clear();

    using Handler = std::function<void(const std::string& option, const std::string& value)>;
    // Each handler receives the option's long name and its value; a repeated option overwrites the
    // earlier value, except --files-from, which accumulates.
    const std::map<std::string, Handler, std::less<>> valued = {
        {"--output", [&](auto&, auto& v) { line.OutputFolder = v; }},
        {"--format", [&](auto& opt, auto& v) {
             // The position in this list is the format index: bmp 0, jpg 1, through png 7.
             o.FormatIndex = Choice(opt, v, {"bmp", "jpg", "wmf", "emf", "gif", "tif", "tga", "png"});
         }},
        {"--size", [&](auto&, auto& v) { SetSize(o.Size, v); }},
        {"--colors", [&](auto& opt, auto& v) { o.ColorIndex = Choice(opt, v, {"same", "mono", "16", "256", "true"}); }},
        {"--palette", [&](auto& opt, auto& v) {
             // The position becomes the enum value: optimized 0, fixed 1.
             o.Palette = static_cast<TPaletteChoice>(Choice(opt, v, {"optimized", "fixed"}));
         }},
        {"--quantizer", [&](auto& opt, auto& v) {
             o.Quantizer = static_cast<TQuantizer>(Choice(opt, v, {"octree", "best"}));
         }},
        {"--jpeg-rate", [&](auto& opt, auto& v) {
             const int32_t rate = Integer(opt, v);
             if (rate < 0 || rate > 100)
                 Fail("valeur incorrecte pour " + std::string(opt) + " : " + v + " (de 0 à 100)");
             // Stored as the given text, once checked to be in 0..100.
             o.Jpeg.Rate = v;
             // Any JPEG option counts as the JPEG dialog accepted, as --jpeg-grayscale does below.
             o.JpegAccepted = true;
         }},
        {"--gif-compression", [&](auto& opt, auto& v) {
             o.Gif.Compression = Choice(opt, v, {"lzw", "rle"});
             o.GifAccepted = true;
         }},
        {"--gif-dither", [&](auto& opt, auto& v) {
             o.Gif.Dither = Choice(opt, v, {"nearest", "floyd-steinberg", "stucki", "sierra", "jajuni",
                                            "stevenson-arce", "burkes"});
             o.GifAccepted = true;
         }},
        {"--gif-background", [&](auto& opt, auto& v) {
             // Checked as an integer, but stored as the text given.
             Integer(opt, v);
             o.Gif.Color = v;
             o.GifAccepted = true;
         }},
        {"--png-level", [&](auto& opt, auto& v) {
             const int32_t level = Integer(opt, v);
             // Out of range is a usage error before anything is stored.
             if (level < kMinPngLevel || level > kMaxPngLevel)
                 Fail("valeur incorrecte pour " + std::string(opt) + " : " + v + " (de 0 à 9)");
             o.Png.Level = level;
             o.PngAccepted = true;
         }},
        {"--metafile-size", [&](auto& opt, auto& v) {
             // Width and height only; unlike the author and description, they leave
             // MetafileAccepted as it is.
             auto [w, h] = Dimensions(opt, v);
             o.Metafile.Width = w;
             o.Metafile.Height = h;
         }},
        {"--metafile-author", [&](auto&, auto& v) {
             o.Metafile.Author = v;
             o.MetafileAccepted = true;
         }},
        {"--metafile-description", [&](auto&, auto& v) {
             o.Metafile.Description = v;
             o.MetafileAccepted = true;
         }},
        {"--background", [&](auto& opt, auto& v) { o.Background = Colour(opt, v); }},
        {"--if-exists", [&](auto& opt, auto& v) {
             // overwrite, skip and rename become TIfExists by position: 0, 1, 2.
             o.IfExists = static_cast<TIfExists>(Choice(opt, v, {"overwrite", "skip", "rename"}));
         }},
        {"--files-from", [&](auto&, auto& v) { line.FilesFrom.push_back(v); }},
        {"--jobs", [&](auto& opt, auto& v) {
             const int32_t jobs = Integer(opt, v);
             // Zero or a negative count is refused.
             if (jobs < 1) Fail("valeur incorrecte pour " + std::string(opt) + " : " + v);
             line.Jobs = static_cast<unsigned>(jobs);
         }},
    };
    // A flag given a value, such as "--fit=1", is a usage error.
    const std::map<std::string, std::function<void()>, std::less<>> flags = {
        {"--jpeg-grayscale", [&] { o.Jpeg.Grayscale = true; o.JpegAccepted = true; }},
        {"--delete-source", [&] { o.Disposal = TSourceDisposal::sdDelete; }},
        {"--trash-source", [&] { o.Disposal = TSourceDisposal::sdTrash; }},
        {"--fit", [&] { o.Size.Fit = true; }},
        {"--no-enlarge", [&] { o.Size.NoEnlarge = true; }},
        {"--recursive", [&] { line.Recursive = true; }},
        {"--keep-dates", [&] { o.KeepDates = true; }},
        {"--no-auto-orient", [&] { o.AutoOrient = false; }},
        {"--all-frames", [&] { o.AllFrames = true; }},
        {"--keep-metadata", [&] { o.KeepMetadata = true; }},
        {"--dry-run", [&] { line.DryRun = true; }},
        {"--null", [&] { line.NulSeparated = true; }},
        {"--info", [&] { line.Info = true; }},
        {"--quiet", [&] { line.Quiet = true; }},
        {"--help", [&] { line.Help = true; }},
        {"--version", [&] { line.Version = true; }},
    };
    // Only these letters have short forms; each maps to its long name and is handled like it.
    const std::map<char, std::string> shortNames = {{'o', "--output"}, {'f', "--format"}, {'s', "--size"},
                                                    {'c', "--colors"}, {'j', "--jobs"},   {'q', "--quiet"},
                                                    {'h', "--help"},   {'r', "--recursive"}};

    bool optionsEnded = false;
    // i also advances inside the loop when a valued option takes the next argument.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // A lone "-" and any text not starting with '-' is an input, as is everything after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            line.Inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name, value;
        bool hasValue = false;
        // "--size=50%" splits at the first '='; "--size 50%" takes its value from the next
        // argument below.
        if (arg[1] == '-') {
            const size_t eq = arg.find('=');
            name = arg.substr(0, eq);
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                hasValue = true;
            }
        } else {
            // Only the second character names the option and the rest is its value, so "-fpng" is
            // "--format png", and "-qr" fails as --quiet given a value.
            auto it = shortNames.find(arg[1]);
            if (it == shortNames.end()) Fail("option inconnue : " + arg);
            name = it->second;
            if (arg.size() > 2) {
                value = arg.substr(2);
                hasValue = true;
            }
        }
        // A name is looked up as a flag first, then as a valued option; the two tables share no
        // name.
        if (auto f = flags.find(name); f != flags.end()) {
            if (hasValue) Fail("l'option " + name + " ne prend pas de valeur");
            f->second();
        } else if (auto v = valued.find(name); v != valued.end()) {
            if (!hasValue) {
                // A valued option as the last argument has nothing to take.
                if (i + 1 >= arguments.size()) Fail("l'option " + name + " attend une valeur");
                // The next argument is taken even when it starts with '-': "-o -x" sets the output
                // folder to "-x".
                value = arguments[++i];
            }
            // The handler gets the long name even for a short option, so "-f xyz" is reported
            // against --format.
            v->second(name, value);
        } else {
            Fail("option inconnue : " + arg);
        }
    }
    // --help and --version need no input; otherwise at least one input or --files-from list is
    // required.
    if (!line.Help && !line.Version && line.Inputs.empty() && line.FilesFrom.empty()) Fail("aucun fichier à convertir");
    return line;
}

} // namespace vermaline::cli
