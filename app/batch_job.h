#pragma once
// A batch of conversions run on several threads: the window's batch and the command line's.
// Each file is converted by one worker; the plan has already refused every file whose output
// would replace another output or source of the batch, so the workers never meet on a file.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/batch_plan.h"
#include "app/conversion_options.h"
#include "app/file_conversion.h"

namespace vermaline {

class TGraphic;

// Progress positions run from 0 to kProgressMax; the batch tells at most each position once.
inline constexpr int kProgressMax = 1000;

// What became of one file of the batch.
struct TFileReport {
    size_t Index = 0;                    // in the plan
    std::string Source;
    std::optional<std::string> Output;   // the path written
    bool Failed = false;
    bool Skipped = false;                // left alone: its output exists (not a failure)
    std::string Message;                 // why it failed or was skipped (naming the other file)
    std::vector<std::string> Warnings;   // what went wrong without stopping it
};

struct TBatchSummary {
    size_t Converted = 0;
    size_t Failed = 0;
    size_t Skipped = 0;
    size_t Warned = 0;   // files converted with warnings
    bool Stopped = false;   // a stop was asked before every file was taken
};

// Receives the batch's news. The calls come from the worker threads, one call at a time.
class TBatchObserver {
public:
    virtual ~TBatchObserver() = default;
    virtual void FileStep(size_t /*index*/, TFileStep /*step*/) {}
    // The whole batch's progress, 0 to 1: the files done and the shares of those in progress.
    virtual void BatchProgress(double /*fraction*/) {}
    // graphic: the picture loaded, when the observer asked for it with WantsGraphic.
    virtual void FileDone(const TFileReport& /*report*/, std::shared_ptr<TGraphic> /*graphic*/) {}
    virtual bool WantsGraphic() { return false; }
    // The last call: every worker has finished.
    virtual void BatchDone(const TBatchSummary& /*summary*/) {}
};

class TBatchJob {
public:
    TBatchJob(TBatchPlan plan, TConversionOptions options, unsigned jobs);
    // Asks the workers to stop and waits for them.
    ~TBatchJob();
    TBatchJob(const TBatchJob&) = delete;
    TBatchJob& operator=(const TBatchJob&) = delete;

    // Converts on the calling thread and jobs - 1 more, and returns when every file is done.
    void Run(TBatchObserver& observer);
    // Converts on jobs new threads and returns at once; the observer must outlive the job.
    void Start(TBatchObserver& observer);
    // No further file is started; the files in progress are completed (or fail) as usual.
    void RequestStop() { stop_ = true; }
    // Waits for the threads Start made.
    void Wait();

    // Runs before each file on its worker (tests hold a file here).
    std::function<void(size_t index)> BeforeFile;

private:
    void Work(TBatchObserver& observer, size_t worker);
    void Convert(TBatchObserver& observer, size_t worker, size_t index);
    // The entries of a source whose every frame is written: it is read once for all of them.
    void ConvertAllFrames(TBatchObserver& observer, size_t worker, size_t first, size_t last);
    // The report of a refused or skipped entry; none for an entry to convert.
    std::optional<TFileReport> PlannedOutcome(size_t index) const;
    // Counts the report and hands it to the observer.
    void Finish(TBatchObserver& observer, size_t worker, const TFileReport& report, std::shared_ptr<TGraphic> graphic);
    void ReportProgress(TBatchObserver& observer);

    const TBatchPlan plan_;
    // The plan's entries by source, [first, last): one each, or one for each frame.
    std::vector<std::pair<size_t, size_t>> sources_;
    const TConversionOptions options_;
    const unsigned jobs_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> next_{0};
    std::vector<std::jthread> threads_;

    std::mutex lock_;   // the observer's calls and what follows
    std::vector<double> share_;   // each worker's file progress
    size_t done_ = 0;
    size_t running_ = 0;   // workers still working
    int shownPosition_ = -1;
    TBatchSummary summary_;
};

} // namespace vermaline
