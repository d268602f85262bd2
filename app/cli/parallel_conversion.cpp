#include "app/cli/parallel_conversion.h"

#include <filesystem>

#include "formats/platform/exceptions.h"

namespace vermaline::cli {

namespace {

class TReporter : public TBatchObserver {
public:
    TReporter(const TFileDone& done, size_t total) : done_(done), total_(total) {}

    void FileDone(const TFileReport& report, std::shared_ptr<TGraphic>) override {
        if (report.Failed) failed_ = true;
        done_(report, ++finished_, total_);
    }
    bool Failed() const { return failed_; }

private:
    const TFileDone& done_;
    const size_t total_;
    size_t finished_ = 0;
    bool failed_ = false;
};

} // namespace

bool ConvertAll(const std::vector<std::string>& inputs, const std::string& outputFolder,
                const TConversionOptions& options, unsigned jobs, const TFileDone& done) {
    std::error_code folderError;
    std::filesystem::create_directories(outputFolder, folderError);
    if (folderError) {
        const std::string message = Format(kFolderCreate, outputFolder.c_str());
        for (size_t i = 0; i < inputs.size(); ++i) {
            TFileReport report;
            report.Index = i;
            report.Source = inputs[i];
            report.Failed = true;
            report.Message = message;
            done(report, i + 1, inputs.size());
        }
        return inputs.empty();
    }
    TReporter reporter(done, inputs.size());
    TBatchJob job(TBatchPlan(inputs, outputFolder, options.FormatIndex), outputFolder, options, jobs);
    job.Run(reporter);
    return !reporter.Failed();
}

} // namespace vermaline::cli
