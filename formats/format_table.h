#pragma once
// The one table of every format the system reads: the platform's own (bitmaps, icons, metafiles,
// JPEG), the readers and GIF. Each line gives a class, its description, its extensions with their
// own texts, its content test and, where one exists, its clipboard format; the module's start-up
// (InitializeFileFormats) fills the format registry and the picture container from it.
//
// A new format is one class (a TVantorGraphic reader in formats/readers/), one line here and a
// one-line fuzz target (fuzz/<name>_fuzz.cpp); tests/formats/format_table_test.cpp then asks for a
// small sample of it.
#include <span>

#include "formats/file_format_list.h"

namespace vermaline {

// The lines in registration order, which is also the order of content probing: the order of the
// file dialogs' lists, and the class that keeps an extension two lines would claim (the first;
// a second claim is refused).
std::span<const TFormatRegistration> FormatTable();

} // namespace vermaline
