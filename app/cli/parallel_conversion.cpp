/*
 * Runs a planned batch and reports each finished output to the caller. ConvertAll builds the plan
 * and gives the reporter the plan's size as the total. It then hands the plan to the job, and
 * TReporter counts outputs as FileDone arrives, remembering any failure for the result.
 */
#include "app/cli/parallel_conversion.h"

namespace vermaline::cli {

namespace {

class TReporter : public TBatchObserver {
public:
    TReporter(const TFileDone& done, size_t total) : done_(done), total_(total) {}

    // No lock guards the count, so calls must come one at a time. finished_ is incremented first,
    // so the first call reports 1.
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

bool ConvertAll(const std::vector<TBatchSource>& sources, const TConversionOptions& options, unsigned jobs,
                const TFileDone& done) {
    TBatchPlan plan(sources, options.FormatIndex, options.IfExists, options.AllFrames);
    // One report for each output (each frame of a source with --all-frames).
    TReporter reporter(done, plan.Size());
    // The plan's size has to be read before the plan is moved into the job.
    TBatchJob job(std::move(plan), options, jobs);
    job.Run(reporter);
    return !reporter.Failed();
}

} // namespace vermaline::cli
