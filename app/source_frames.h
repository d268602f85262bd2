#pragma once
// The pictures a file holds beside its first, which --all-frames writes each to an output of
// its own: the pages of a multi-page TIFF, the frames of an animated GIF as its animation shows
// them, the images of an icon.
#include <cstdint>
#include <functional>
#include <string>

namespace vermaline {

class TPicture;

namespace messages {
// A picture the plan counted that the file no longer holds (it changed since).
inline constexpr const char* kFrameMissing = "l'image %d n'est plus dans le fichier.";
} // namespace messages

// How many pictures the file holds: its pages, frames or images for those formats; 1 for any
// other file, and for a file that cannot be read (its conversion then says why).
int CountFrames(const std::string& path);

// Loads each of the file's first count pictures in turn, as a picture of its own, and hands it
// to onFrame with its index (0 the first); a picture that cannot be loaded goes to onFailure
// with the reason instead. The frames of a GIF are composed as its animation painter composes
// them (disposal methods, the logical screen), transparent parts over background (0xRRGGBB);
// an index beyond the frames the file holds goes to onFailure. Raises the reader's error when
// the file itself cannot be read.
void ForEachFrame(const std::string& path, int count, uint32_t background,
                  const std::function<void(int frame, TPicture& picture)>& onFrame,
                  const std::function<void(int frame, const std::string& reason)>& onFailure);

} // namespace vermaline
