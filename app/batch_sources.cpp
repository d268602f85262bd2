/*
 * Indexes a batch's sources by resolved path; CheckOutput throws EFCreateError when an output
 * resolves to a source other than the entry's own, naming both as the batch gave them.
 */
#include "app/batch_sources.h"

#include "formats/platform/exceptions.h"

namespace vermaline {

namespace {

std::filesystem::path Resolved(const std::string& path) {
    std::error_code error;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
}

} // namespace

TBatchSources::TBatchSources(const std::vector<std::string>& sourcePaths) {
    for (const std::string& source : sourcePaths) sources_.emplace(Resolved(source), source);
}

void TBatchSources::CheckOutput(const std::string& sourcePath, const std::string& outputPath) const {
    const std::filesystem::path output = Resolved(outputPath);
    const auto other = sources_.find(output);
    // An output resolving to its own source is an in-place conversion and passes.
    if (other == sources_.end() || output == Resolved(sourcePath)) return;
    throw EFCreateError(Format(messages::kOutputIsAnotherSource, sourcePath.c_str(), other->second.c_str()));
}

} // namespace vermaline
