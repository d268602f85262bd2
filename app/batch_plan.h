#pragma once
// Every output path of a batch, known before its first file is written. A batch never replaces
// an output it wrote itself, and never converts into another of its own sources: either would
// lose a picture (and with the sources removed afterwards, lose it for good).
#include <optional>
#include <string>
#include <vector>

#include "app/conversion_options.h"

namespace vermaline {

namespace messages {
// Shown after the refused file's name, so that the message names both files.
inline constexpr const char* kOutputIsAnotherSource =
    "non converti : sa sortie remplacerait %s, une autre image à convertir.";
inline constexpr const char* kOutputOfAnEarlierSource =
    "non converti : sa sortie %s serait aussi celle de %s, converti avant lui.";
inline constexpr const char* kOutputExists = "ignoré : %s existe déjà.";
} // namespace messages

// A source and the folder its output goes to.
struct TBatchSource {
    std::string Path;
    std::string DestinationFolder;
};

struct TPlannedFile {
    std::string Source;
    // The path to write; none when the format index has no writer (nothing is written) or the
    // file is refused or skipped.
    std::optional<std::string> Output;
    // Not empty: the file is neither converted nor removed, and this says why (naming both
    // files). A refusal is a failure of the batch; a skip is not.
    std::string Refusal;
    std::string Skip;
    // With every frame written, the frame (0 the first) of a source that holds several; its
    // entries follow each other in the plan. -1: the picture as loaded (the first).
    int Frame = -1;
};

class TBatchPlan {
public:
    TBatchPlan() = default;
    // The sources in the order of the batch (the window's list order, the command line's
    // argument order): the first of several sources with one output is converted and every later
    // one refused, or, with ieRename, each later one takes the next free name. An output that is
    // its own source (an in-place conversion) is allowed, except with ieRename, which never
    // replaces anything. With allFrames, a source holding several pictures (CountFrames) has an
    // entry for each, written as "name-1.ext", "name-2.ext"…, each output checked as above.
    TBatchPlan(const std::vector<TBatchSource>& sources, int formatIndex, TIfExists ifExists = TIfExists::ieOverwrite,
               bool allFrames = false);

    const std::vector<TPlannedFile>& Files() const { return files_; }
    size_t Size() const { return files_.size(); }

private:
    std::vector<TPlannedFile> files_;
};

// The sources of one folder, each with its output in destinationFolder.
std::vector<TBatchSource> InFolder(const std::vector<std::string>& sources, const std::string& destinationFolder);

} // namespace vermaline
