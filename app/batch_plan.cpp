#include "app/batch_plan.h"

#include <filesystem>
#include <map>

#include "app/file_conversion.h"
#include "app/output_writers.h"
#include "formats/platform/exceptions.h"
#include "formats/platform/file_names.h"

namespace vermaline {

namespace {

// The file a path names once the file system resolves it, so that "a/../b.bmp" and "b.bmp" meet.
std::filesystem::path Resolved(const std::string& path) {
    std::error_code error;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
}

} // namespace

TBatchPlan::TBatchPlan(const std::vector<std::string>& sources, const std::string& destinationFolder,
                       int formatIndex) {
    std::map<std::filesystem::path, size_t> sourceIndex;   // the first entry of each source
    for (size_t i = 0; i < sources.size(); ++i) sourceIndex.emplace(Resolved(sources[i]), i);
    std::map<std::filesystem::path, size_t> outputOwner;   // each output and the entry that writes it

    files_.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        TPlannedFile file{sources[i], std::nullopt, {}};
        if (HasWriter(formatIndex)) {
            const TEntryName entry = SplitEntry(ExtractFileName(sources[i]));
            const std::string output = OutputPath(destinationFolder, entry.BaseName, formatIndex);
            const std::filesystem::path resolved = Resolved(output);
            const auto otherSource = sourceIndex.find(resolved);
            const auto owner = outputOwner.find(resolved);
            if (otherSource != sourceIndex.end() && otherSource->first != Resolved(sources[i])) {
                file.Refusal = Format(messages::kOutputIsAnotherSource, sources[otherSource->second].c_str());
            } else if (owner != outputOwner.end()) {
                file.Refusal = Format(messages::kOutputOfAnEarlierSource, output.c_str(),
                                      sources[owner->second].c_str());
            } else {
                outputOwner.emplace(resolved, i);
                file.Output = output;
            }
        }
        files_.push_back(std::move(file));
    }
}

} // namespace vermaline
