#include "app/cli/parallel_conversion.h"

#include <filesystem>
#include <map>

#include "formats/platform/exceptions.h"

namespace vermaline::cli {

namespace {

class TReporter : public TBatchObserver {
public:
    TReporter(const TFileDone& done, size_t finished, size_t total) : done_(done), total_(total), finished_(finished) {}

    void FileDone(const TFileReport& report, std::shared_ptr<TGraphic>) override {
        if (report.Failed) failed_ = true;
        done_(report, ++finished_, total_);
    }
    bool Failed() const { return failed_; }

private:
    const TFileDone& done_;
    const size_t total_;
    size_t finished_;
    bool failed_ = false;
};

} // namespace

bool ConvertAll(const std::vector<TBatchSource>& sources, const TConversionOptions& options, unsigned jobs,
                const TFileDone& done) {
    std::vector<TBatchSource> ready;
    std::map<std::string, bool> made;   // each destination folder and whether it could be made
    size_t finished = 0;
    bool allConverted = true;
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string& folder = sources[i].DestinationFolder;
        auto [it, added] = made.emplace(folder, true);
        if (added) {
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            it->second = !error;
        }
        if (it->second) {
            ready.push_back(sources[i]);
            continue;
        }
        TFileReport report;
        report.Index = i;
        report.Source = sources[i].Path;
        report.Failed = true;
        report.Message = Format(kFolderCreate, folder.c_str());
        done(report, ++finished, sources.size());
        allConverted = false;
    }
    TReporter reporter(done, finished, sources.size());
    TBatchJob job(TBatchPlan(ready, options.FormatIndex, options.IfExists), options, jobs);
    job.Run(reporter);
    return allConverted && !reporter.Failed();
}

} // namespace vermaline::cli
