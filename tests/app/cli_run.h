#pragma once
// vermaline-convert run as a user runs it: its exit status and what it printed.
#include <string>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/image/graphics_types.h"
#include "tests/support/oracle.h"

namespace vermaline::test {

struct CliResult {
    int status;
    std::string err;
    std::string out;
};

// environment: assignments put before the command ("XDG_DATA_HOME=/tmp/x"); input: a file for
// the standard input (none: /dev/null).
inline CliResult RunConvert(const std::string& arguments, const std::string& environment = "",
                            const std::string& input = "/dev/null") {
    const std::string dir = TempDir();
    const int status = Run(environment + " " + VERMALINE_CONVERT + " " + arguments + " >" + dir + "/out 2>" + dir +
                           "/err <" + input);
    const auto text = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    return {status, text(ReadFile(dir + "/err")), text(ReadFile(dir + "/out"))};
}

inline void WriteSolidBitmap(const std::string& path, int width, int height, TColor color) {
    TBitmap b(width, height, TPixelFormat::pf24bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.SetPixel(x, y, color);
    b.SaveToFile(path);
}

} // namespace vermaline::test
