#pragma once
// The "--info" line of one image, in a user's words.
#include <string>

namespace vermaline {
class TGraphic;
}

namespace vermaline::cli {

// "FORMAT, W x H, N bits par pixel, COLOURS[, compression NAME][, N images][, transparence]":
// the format's description, then what the file's header says (colour type and compression
// where the reader records them).
std::string DescribeImage(TGraphic& graphic, const std::string& fileName);

} // namespace vermaline::cli
