/*
 * Helpers that let tests check images against outside decoders. They run shell commands and read
 * their output, hand out fresh folders under one temporary root, and read and write files. Images
 * are decoded through a Pillow script or ImageMagick into RgbaImage, and the decoders give nullopt
 * when a tool fails or the byte count differs from width * height * 4. Bitmaps and drawn graphics
 * are turned into RGBA too, so MaxDifference can compare any two of them.
 */
#include "tests/support/oracle.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"

namespace vermaline::test {

namespace fs = std::filesystem;

// Gives the command's exit code, or -1 when the shell could not be started or the command ended
// without a normal exit, such as by a signal.
int Run(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Collects everything the command writes to standard output in 4096-byte reads. It gives an empty
// string when popen fails, and the exit status is discarded.
std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
        pclose(pipe);
    }
    return out;
}

// command -v succeeds only when the name resolves; its output is discarded.
bool HaveTool(const std::string& name) { return Run("command -v " + name + " >/dev/null 2>&1") == 0; }

namespace {
// mkdtemp replaces the X's of pattern in place with a unique name. The destructor removes the
// whole tree and ignores errors, and as a function-local static it does so at program exit.
struct TempRoot {
    fs::path path;
    TempRoot() {
        std::string pattern = (fs::temp_directory_path() / "vermaline-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempRoot() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};
} // namespace

std::string TempDir() {
    static TempRoot root;
    static int counter = 0;
    // Each call makes the next numbered folder (1, 2, ...) under the one root, so no two callers
    // share a folder.
    const fs::path dir = root.path / std::to_string(++counter);
    fs::create_directories(dir);
    return dir.string();
}

std::vector<std::string> ListFolder(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Sorted, so the order does not depend on the directory iteration order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::optional<RgbaImage> PillowDecode(const std::string& path) {
    const std::string raw = TempDir() + "/pillow.raw";
    // The script writes a "width height" line followed by raw RGBA bytes. Each path is wrapped in
    // single quotes for the shell.
    const std::string command = std::string("/usr/bin/python3 ") + VERMALINE_TEST_SUPPORT_DIR + "/pil_rgba.py '" + path +
                                "' '" + raw + "' 2>/dev/null";
    if (Run(command) != 0) return std::nullopt;
    const std::vector<uint8_t> bytes = ReadFile(raw);
    const auto newline = std::find(bytes.begin(), bytes.end(), uint8_t('\n'));
    if (newline == bytes.end()) return std::nullopt;
    std::istringstream header(std::string(bytes.begin(), newline));
    RgbaImage image;
    header >> image.width >> image.height;
    image.rgba.assign(newline + 1, bytes.end());
    // A short or long payload means a failed or partial decode.
    if (image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) return std::nullopt;
    return image;
}

std::optional<RgbaImage> MagickDecode(const std::string& path) {
    // identify reports the size; convert then writes raw 8-bit RGBA to standard output.
    std::istringstream size(Capture("identify -format '%w %h' '" + path + "' 2>/dev/null"));
    RgbaImage image;
    if (!(size >> image.width >> image.height)) return std::nullopt;
    const std::string raw = Capture("convert '" + path + "' -depth 8 rgba:- 2>/dev/null");
    image.rgba.assign(raw.begin(), raw.end());
    if (image.rgba.size() != size_t(image.width) * image.height * 4) return std::nullopt;
    return image;
}

std::optional<RgbaImage> MagickFlattened(const std::string& path) {
    // [0] selects the first frame, and flattening onto white turns transparent pixels white before
    // the size and pixels are read.
    const std::string flatten = "convert '" + path + "[0]' -background white -flatten ";
    std::istringstream size(Capture(flatten + "-format '%w %h' info: 2>/dev/null"));
    RgbaImage image;
    if (!(size >> image.width >> image.height)) return std::nullopt;
    const std::string raw = Capture(flatten + "-depth 8 rgba:- 2>/dev/null");
    image.rgba.assign(raw.begin(), raw.end());
    if (image.rgba.size() != size_t(image.width) * image.height * 4) return std::nullopt;
    return image;
}

RgbaImage DrawnOverWhite(TGraphic& graphic) {
    TBitmap target(graphic.Width(), graphic.Height());
    // Draws the graphic at its own size into a new bitmap of that size.
    target.Canvas().StretchDraw(Rect(0, 0, graphic.Width(), graphic.Height()), graphic);
    return ToRgba(target);
}

RgbaImage ToRgba(const TBitmap& bitmap) {
    RgbaImage image;
    image.width = bitmap.Width();
    image.height = bitmap.Height();
    image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * 4);
    for (int y = 0; y < image.height; ++y) {
        // The row arrives as B, G, R, A per pixel; bytes 0 and 2 are swapped into RGBA.
        bitmap.ReadRowBGRA(y, row.data());
        uint8_t* out = image.rgba.data() + static_cast<size_t>(y) * image.width * 4;
        for (int x = 0; x < image.width; ++x) {
            out[4 * x] = row[4 * x + 2];
            out[4 * x + 1] = row[4 * x + 1];
            out[4 * x + 2] = row[4 * x];
            out[4 * x + 3] = row[4 * x + 3];
        }
    }
    return image;
}

int MaxDifference(const RgbaImage& a, const RgbaImage& b, bool withAlpha) {
    // -1 marks different sizes. Otherwise the largest per-channel difference is returned: for (10,
    // 20, 30, 255) against (12, 20, 25, 0) without alpha it is 5.
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return -1;
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        // Every fourth byte is alpha and is skipped unless withAlpha is set.
        if (!withAlpha && i % 4 == 3) continue;
        worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    }
    return worst;
}

} // namespace vermaline::test
