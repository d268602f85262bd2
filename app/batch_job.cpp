#include "app/batch_job.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "formats/platform/picture.h"

namespace vermaline {

TBatchJob::TBatchJob(TBatchPlan plan, TConversionOptions options, unsigned jobs)
    : plan_(std::move(plan)), options_(std::move(options)),
      jobs_(std::clamp<unsigned>(jobs, 1, std::max<unsigned>(1, static_cast<unsigned>(plan_.Size())))),
      share_(jobs_, 0.0) {}

TBatchJob::~TBatchJob() {
    RequestStop();
    Wait();
}

void TBatchJob::Run(TBatchObserver& observer) {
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
    threads_.clear();
}

void TBatchJob::Work(TBatchObserver& observer, size_t worker) {
    for (size_t index; !stop_ && (index = next_.fetch_add(1)) < plan_.Size();) Convert(observer, worker, index);
    std::lock_guard lock(lock_);
    if (--running_ > 0) return;
    summary_.Stopped = stop_ && next_.load() < plan_.Size();
    observer.BatchDone(summary_);
}

void TBatchJob::Convert(TBatchObserver& observer, size_t worker, size_t index) {
    if (BeforeFile) BeforeFile(index);
    const TPlannedFile& file = plan_.Files()[index];
    TFileReport report;
    report.Index = index;
    report.Source = file.Source;
    std::shared_ptr<TGraphic> graphic;
    if (!file.Refusal.empty()) {
        report.Failed = true;
        report.Message = file.Refusal;
    } else if (!file.Skip.empty()) {
        report.Skipped = true;
        report.Message = file.Skip;
    } else {
        TFileEvents events;
        events.OnStep = [&](TFileStep step) {
            std::lock_guard lock(lock_);
            observer.FileStep(index, step);
        };
        events.OnProgress = [&](double fraction) {
            std::lock_guard lock(lock_);
            share_[worker] = fraction;
            ReportProgress(observer);
        };
        events.OnWarning = [&](const std::string& message) { report.Warnings.push_back(message); };
        try {
            TPicture picture;
            ConvertFile(picture, file.Source, file.Output, options_, events);
            report.Output = file.Output;
            if (observer.WantsGraphic()) graphic = picture.SharedGraphic();
        } catch (const std::bad_alloc&) {
            report.Failed = true;
            report.Message = "Mémoire insuffisante";
        } catch (const std::exception& error) {
            report.Failed = true;
            report.Message = error.what();
        }
    }
    std::lock_guard lock(lock_);
    share_[worker] = 0;
    ++done_;
    if (report.Failed)
        ++summary_.Failed;
    else if (report.Skipped)
        ++summary_.Skipped;
    else
        ++summary_.Converted;
    if (!report.Failed && !report.Warnings.empty()) ++summary_.Warned;
    observer.FileDone(report, std::move(graphic));
    ReportProgress(observer);
}

void TBatchJob::ReportProgress(TBatchObserver& observer) {
    double sum = static_cast<double>(done_);
    for (double s : share_) sum += s;
    const double fraction = plan_.Size() ? std::min(1.0, sum / static_cast<double>(plan_.Size())) : 1.0;
    const int position = static_cast<int>(std::floor(fraction * kProgressMax));
    if (position == shownPosition_) return;
    shownPosition_ = position;
    observer.BatchProgress(fraction);
}

} // namespace vermaline
