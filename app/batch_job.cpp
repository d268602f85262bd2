/*
 * Runs a TBatchPlan on worker threads: the plan's entries are grouped by source, and each worker
 * takes the next group from an atomic counter, converting one entry, or every frame of one source
 * from a single reading. File steps, progress, reports and the final summary reach the observer
 * under lock_, one call at a time, and BatchDone comes last, from whichever worker ends last. Run
 * makes the calling thread worker 0, Start uses new threads only; the destructor stops and joins
 * either way.
 */
#include "app/batch_job.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/exceptions.h"
#include "platform/image/picture.h"

namespace vermaline {

namespace {

// A frame after the first joins the preceding group; any other entry opens one. Frames -1, 0, 1,
// 2, -1 give [0,1), [1,4), [4,5).
std::vector<std::pair<size_t, size_t>> SourcesOf(const TBatchPlan& plan) {
    std::vector<std::pair<size_t, size_t>> sources;
    for (size_t i = 0; i < plan.Size(); ++i) {
        if (plan.Files()[i].Frame > 0 && !sources.empty())
            sources.back().second = i + 1;
        else
            sources.emplace_back(i, i + 1);
    }
    return sources;
}

} // namespace

// jobs_ is clamped between 1 and the number of sources: 8 asked for 3 sources gives 3, 0 gives 1,
// an empty plan 1. sources_ and share_ read plan_ and jobs_, which the header declares before
// them.
TBatchJob::TBatchJob(TBatchPlan plan, TConversionOptions options, unsigned jobs)
    : plan_(std::move(plan)), sources_(SourcesOf(plan_)), options_(std::move(options)),
      jobs_(std::clamp<unsigned>(jobs, 1, std::max<unsigned>(1, static_cast<unsigned>(sources_.size())))),
      share_(jobs_, 0.0) {}

TBatchJob::~TBatchJob() {
    RequestStop();
    Wait();
}

void TBatchJob::Run(TBatchObserver& observer) {
    // Set before any thread starts, so no worker can bring it to zero early.
    running_ = jobs_;
    for (unsigned t = 1; t < jobs_; ++t) threads_.emplace_back([this, &observer, t] { Work(observer, t); });
    Work(observer, 0);
    Wait();
}

void TBatchJob::Start(TBatchObserver& observer) {
    running_ = jobs_;
    for (unsigned t = 0; t < jobs_; ++t) threads_.emplace_back([this, &observer, t] { Work(observer, t); });
}

void TBatchJob::Wait() {
    for (std::jthread& thread : threads_)
        if (thread.joinable()) thread.join();
    // Emptied so a later Wait, such as the destructor's, has nothing to join.
    threads_.clear();
}

void TBatchJob::Work(TBatchObserver& observer, size_t worker) {
    // fetch_add hands each group to exactly one worker; the stop is checked before taking one, so
    // a group once taken is finished.
    for (size_t source; !stop_ && (source = next_.fetch_add(1)) < sources_.size();) {
        const auto [first, last] = sources_[source];
        if (plan_.Files()[first].Frame < 0)
            Convert(observer, worker, first);
        else
            ConvertAllFrames(observer, worker, first, last);
    }
    std::lock_guard lock(lock_);
    if (--running_ > 0) return;
    // Stopped only when groups remained untaken: with 10 sources and a stop after 4 were taken,
    // next_ is 4; a stop after the last was taken leaves next_ at 10 or more and counts as
    // finished.
    summary_.Stopped = stop_ && next_.load() < sources_.size();
    // Called by the last worker out, under lock_, so no observer call follows it.
    observer.BatchDone(summary_);
}

std::optional<TFileReport> TBatchJob::PlannedOutcome(size_t index) const {
    const TPlannedFile& file = plan_.Files()[index];
    // A refusal wins over a skip, so a report is never both failed and skipped.
    if (file.Refusal.empty() && file.Skip.empty()) return std::nullopt;
    TFileReport report;
    report.Index = index;
    report.Source = file.Source;
    report.Failed = !file.Refusal.empty();
    report.Skipped = !report.Failed;
    report.Message = report.Failed ? file.Refusal : file.Skip;
    return report;
}

void TBatchJob::Convert(TBatchObserver& observer, size_t worker, size_t index) {
    // Called even for a refused or skipped entry.
    if (BeforeFile) BeforeFile(index);
    const TPlannedFile& file = plan_.Files()[index];
    if (std::optional<TFileReport> planned = PlannedOutcome(index)) return Finish(observer, worker, *planned, nullptr);
    TFileReport report;
    report.Index = index;
    report.Source = file.Source;
    std::shared_ptr<TGraphic> graphic;
    TFileEvents events;
    // The handlers capture locals by reference and are only used during ConvertFile below.
    events.OnStep = [&](TFileStep step) {
        std::lock_guard lock(lock_);
        observer.FileStep(index, step);
    };
    events.OnProgress = [&](double fraction) {
        std::lock_guard lock(lock_);
        share_[worker] = fraction;
        ReportProgress(observer);
    };
    // Only this worker touches report, so no lock.
    events.OnWarning = [&](const std::string& message) { report.Warnings.push_back(message); };
    try {
        TPicture picture;
        // Only a preview needs the picture once its output is drawn.
        ConvertFile(picture, file.Source, file.Output, options_, events, observer.WantsGraphic());
        // Output is set only when ConvertFile returns without throwing.
        report.Output = file.Output;
        if (observer.WantsGraphic()) graphic = picture.SharedGraphic();
    } catch (const std::bad_alloc&) {
        report.Failed = true;
        report.Message = messages::kOutOfMemory;
    } catch (const std::exception& error) {
        report.Failed = true;
        report.Message = error.what();
    }
    Finish(observer, worker, report, std::move(graphic));
}

void TBatchJob::ConvertAllFrames(TBatchObserver& observer, size_t worker, size_t first, size_t last) {
    if (BeforeFile) BeforeFile(first);
    const std::string& source = plan_.Files()[first].Source;
    std::vector<std::optional<std::string>> outputs;
    for (size_t i = first; i < last; ++i) {
        outputs.push_back(plan_.Files()[i].Output);
        // Refused and skipped frames are reported before the source is read; their outputs stay
        // empty, and when every one is empty the source is never opened.
        if (std::optional<TFileReport> planned = PlannedOutcome(i)) Finish(observer, worker, *planned, nullptr);
    }
    if (std::none_of(outputs.begin(), outputs.end(), [](const auto& output) { return output.has_value(); })) return;
    // Warnings go with the frame being converted when they come.
    std::vector<std::string> warnings;
    std::vector<bool> reported(last - first, false);
    TFileEvents events;
    // No progress handler is set here, so a multi-frame source moves the batch progress only as
    // its frames finish.
    events.OnStep = [&](TFileStep step) {
        std::lock_guard lock(lock_);
        observer.FileStep(first, step);
    };
    events.OnWarning = [&](const std::string& message) { warnings.push_back(message); };
    // frame counts from the group's first entry; the warnings gathered since the previous frame go
    // with this one, and the swap empties the list for the next.
    const auto frameDone = [&](int frame, const std::string& failure) {
        const size_t index = first + static_cast<size_t>(frame);
        TFileReport report;
        report.Index = index;
        report.Source = source;
        report.Failed = !failure.empty();
        report.Message = failure;
        if (!report.Failed) report.Output = plan_.Files()[index].Output;
        report.Warnings.swap(warnings);
        reported[static_cast<size_t>(frame)] = true;
        Finish(observer, worker, report, nullptr);
    };
    try {
        ConvertFrames(source, outputs, options_, frameDone, events);
    } catch (const std::exception& error) {
        // The file could not be read: every frame still to write fails with its reason.
        const std::string message = dynamic_cast<const std::bad_alloc*>(&error) ? messages::kOutOfMemory : error.what();
        // Only frames with an output that frameDone has not yet reported fail, so no frame is
        // reported twice.
        for (size_t i = first; i < last; ++i)
            if (outputs[i - first] && !reported[i - first]) frameDone(static_cast<int>(i - first), message);
    }
}

void TBatchJob::Finish(TBatchObserver& observer, size_t worker, const TFileReport& report,
                       std::shared_ptr<TGraphic> graphic) {
    std::lock_guard lock(lock_);
    // The file is now counted whole in done_, so its share drops to 0.
    share_[worker] = 0;
    ++done_;
    if (report.Failed)
        ++summary_.Failed;
    else if (report.Skipped)
        ++summary_.Skipped;
    else
        ++summary_.Converted;
    // Warned counts converted and skipped files with warnings, never failed ones.
    if (!report.Failed && !report.Warnings.empty()) ++summary_.Warned;
    observer.FileDone(report, std::move(graphic));
    ReportProgress(observer);
}

void TBatchJob::ReportProgress(TBatchObserver& observer) {
    // Both callers hold lock_. Files done plus each worker's share of its current file, over the
    // plan's size: 3 done with shares 0.5 and 0.25 in a plan of 8 give 3.75 / 8 = 0.46875,
    // position 468. An empty plan gives 1.
    double sum = static_cast<double>(done_);
    for (double s : share_) sum += s;
    const double fraction = plan_.Size() ? std::min(1.0, sum / static_cast<double>(plan_.Size())) : 1.0;
    const int position = static_cast<int>(std::floor(fraction * kProgressMax));
    // shownPosition_ starts at -1, so the first report always passes; an unchanged position is not
    // told again.
    if (position == shownPosition_) return;
    shownPosition_ = position;
    observer.BatchProgress(fraction);
}

} // namespace vermaline
