/*
 * Works out every entry's output before any file is written: sources are indexed by resolved path,
 * and each entry's output is built from its base name and destination folder, renamed under
 * ieRename, refused if it meets another source or an earlier entry's output, skipped under ieSkip
 * if it exists, and otherwise claimed in outputOwner so the entries after it see it taken.
 */
#include "app/batch_plan.h"

#include <filesystem>
#include <map>
#include <set>

#include "app/file_conversion.h"
#include "app/output_writers.h"
#include "app/source_frames.h"
#include "base/exceptions.h"
#include "platform/system/file_names.h"

namespace vermaline {

namespace {

namespace fs = std::filesystem;

// The file a path names once the file system resolves it, so that "a/../b.bmp" and "b.bmp" meet.
fs::path Resolved(const std::string& path) {
    std::error_code error;
    // Failures go to the error code instead of throwing.
    return fs::weakly_canonical(fs::absolute(path, error), error);
}

bool Exists(const fs::path& path) {
    std::error_code error;
    // symlink_status does not follow links, so a link, even one whose target is gone, counts as
    // existing.
    return fs::exists(fs::symlink_status(path, error));
}

} // namespace

std::vector<TBatchSource> InFolder(const std::vector<std::string>& sources, const std::string& destinationFolder) {
    std::vector<TBatchSource> list;
    for (const std::string& source : sources) list.push_back({source, destinationFolder});
    return list;
}

TBatchPlan::TBatchPlan(const std::vector<TBatchSource>& sources, int formatIndex, TIfExists ifExists, bool allFrames) {
    std::map<fs::path, size_t> sourceIndex;   // the first entry of each source
    // emplace keeps the first index when one file is named twice.
    for (size_t i = 0; i < sources.size(); ++i) sourceIndex.emplace(Resolved(sources[i].Path), i);
    std::map<fs::path, size_t> outputOwner;   // each output and the source that writes it

    files_.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string& source = sources[i].Path;
        // Frames are counted only when every frame is asked for and the format writes something.
        const int frames = allFrames && HasWriter(formatIndex) ? CountFrames(source) : 1;
        for (int frame = 0; frame < frames; ++frame) {
            TPlannedFile file{source, std::nullopt, {}, {}, frames > 1 ? frame : -1};
            if (HasWriter(formatIndex)) {
                std::string baseName = SplitEntry(ExtractFileName(source)).BaseName;
                // Frames are numbered from 1: frame 0 of "scan" is "scan-1".
                if (frames > 1) baseName += "-" + std::to_string(frame + 1);
                std::string output = OutputPath(sources[i].DestinationFolder, baseName, formatIndex);
                fs::path resolved = Resolved(output);
                if (ifExists == TIfExists::ieRename) {
                    // The first name that no file, source or earlier output of the batch holds.
                    for (int n = 1; Exists(resolved) || outputOwner.count(resolved) || sourceIndex.count(resolved); ++n) {
                        output = OutputPath(sources[i].DestinationFolder, baseName + "-" + std::to_string(n), formatIndex);
                        resolved = Resolved(output);
                    }
                }
                const auto otherSource = sourceIndex.find(resolved);
                const auto owner = outputOwner.find(resolved);
                // An output resolving to its own source is an in-place conversion and allowed.
                if (otherSource != sourceIndex.end() && otherSource->first != Resolved(source)) {
                    file.Refusal = Format(messages::kOutputIsAnotherSource, sources[otherSource->second].Path.c_str());
                } else if (owner != outputOwner.end()) {
                    file.Refusal = Format(messages::kOutputOfAnEarlierSource, output.c_str(),
                                          sources[owner->second].Path.c_str());
                } else if (ifExists == TIfExists::ieSkip && Exists(resolved)) {
                    file.Skip = Format(messages::kOutputExists, output.c_str());
                } else {
                    // Only a claimed output joins outputOwner; refused and skipped entries claim
                    // nothing.
                    outputOwner.emplace(resolved, i);
                    file.Output = output;
                }
            }
            files_.push_back(std::move(file));
        }
    }
}

} // namespace vermaline
