#pragma once
// The sources of one batch, known before its first file is written, so that no entry's output
// replaces the source of another entry: that entry would then be converted from the wrong
// picture, and with "Effacer" the original would be gone for good.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vermaline {

namespace messages {
inline constexpr const char* kOutputIsAnotherSource =
    "%s n'est pas converti : sa sortie remplacerait %s, une autre image à convertir.";
} // namespace messages

class TBatchSources {
public:
    TBatchSources() = default;
    explicit TBatchSources(const std::vector<std::string>& sourcePaths);

    // Raises EFCreateError kOutputIsAnotherSource (naming the entry's source and the other
    // source) when outputPath is the source of an entry other than sourcePath. An output that
    // is its own source (an in-place conversion) is allowed.
    void CheckOutput(const std::string& sourcePath, const std::string& outputPath) const;

private:
    // Each source as the file system resolves it, with the path as the batch named it.
    std::map<std::filesystem::path, std::string> sources_;
};

} // namespace vermaline
