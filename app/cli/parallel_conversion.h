#pragma once
// Converts the files of a command line on several threads, in the batch's order rules: of
// several inputs with one output name the first is converted and each later one refused.
#include <functional>
#include <string>
#include <vector>

#include "app/batch_job.h"
#include "app/conversion_options.h"

namespace vermaline::cli {

// Called after each file, from the thread that converted it, one call at a time.
using TFileDone = std::function<void(const TFileReport& report, size_t done, size_t total)>;

// Returns whether every file converted or was skipped.
bool ConvertAll(const std::vector<TBatchSource>& sources, const TConversionOptions& options, unsigned jobs,
                const TFileDone& done);

} // namespace vermaline::cli
