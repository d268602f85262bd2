#pragma once
// The desktop trash (the freedesktop.org trash of the user's home: $XDG_DATA_HOME/Trash, by
// default ~/.local/share/Trash), so that a source removed after its conversion can be restored
// from the file manager.
#include <string>

namespace vermaline {

// Moves the file into the trash with the information file that lets a file manager restore it.
// Returns an empty text when done, otherwise the reason (the file is then where it was).
std::string MoveToTrash(const std::string& path);

} // namespace vermaline
