#pragma once
// Every output path of a batch, known before its first file is written. A batch never replaces
// an output it wrote itself, and never converts into another of its own sources: either would
// lose a picture (and with the sources deleted afterwards, lose it for good).
#include <optional>
#include <string>
#include <vector>

namespace vermaline {

namespace messages {
// Shown after the refused file's name, so that the message names both files.
inline constexpr const char* kOutputIsAnotherSource =
    "non converti : sa sortie remplacerait %s, une autre image à convertir.";
inline constexpr const char* kOutputOfAnEarlierSource =
    "non converti : sa sortie %s serait aussi celle de %s, converti avant lui.";
} // namespace messages

struct TPlannedFile {
    std::string Source;
    // The path written; none when the format index has no writer (nothing is written).
    std::optional<std::string> Output;
    // Not empty: the file is neither converted nor removed, and this says why (naming both files).
    std::string Refusal;
};

class TBatchPlan {
public:
    TBatchPlan() = default;
    // The sources in the order of the batch (the window's list order, the command line's
    // argument order): the first of several sources with one output is converted, every later
    // one is refused. An output that is its own source (an in-place conversion) is allowed.
    TBatchPlan(const std::vector<std::string>& sources, const std::string& destinationFolder, int formatIndex);

    const std::vector<TPlannedFile>& Files() const { return files_; }
    size_t Size() const { return files_.size(); }

private:
    std::vector<TPlannedFile> files_;
};

} // namespace vermaline
