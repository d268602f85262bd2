#pragma once
// The options of the output formats' dialogs, as the window's fields hold them: numbers the user
// types stay texts until the writer that needs them converts them.
#include <optional>
#include <string>

namespace vermaline {

// "Options JPEG".
struct TJpegOptions {
    int PixelFormat = 0;      // 0: 24 bits, 1: 8 bits
    int Performance = 0;      // 0: best quality, 1: best speed
    bool Grayscale = false;
    std::string Rate = "1";   // quality = (100 - rate) modulo 256
};

// "Options GIF".
struct TGifOptions {
    int Compression = 0;      // TGIFCompression
    int Dither = 0;           // TDitherMode
    int Version = 2;
    std::string Color = "0";  // low 8 bits: the background colour index
};

// "Propriétés Métafile". Without a width or height the metafile takes the target size.
struct TMetafileOptions {
    std::optional<std::string> Width;
    std::optional<std::string> Height;
    std::string Author = "Q.Z.M.";
    std::string Description = "Fichier généré par QZM";
};

// "Options PNG".
struct TPngOptions {
    int Level = 6;            // deflate level, 0 (stored) to 9 (smallest)
};

} // namespace vermaline
