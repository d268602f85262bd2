/*
 * Drives one window batch: Start reads the selection, folders, format and options from the
 * TBatchWindow, shows the format's dialog and hands a TBatchPlan to a TBatchJob with this object
 * as its observer. The observer calls arrive on worker threads; each becomes a report queued under
 * queueLock_, and one posted ShowQueued call carries every pending report, the latest progress and
 * the latest preview to the window's thread. BatchDone is queued like any report, so Finish runs
 * after every earlier one and sees problems_ complete.
 */
#include "app/batch.h"

#include <filesystem>

#include "app/file_conversion.h"
#include "app/input_files.h"

namespace vermaline {

namespace {

struct TAcceptance {
    bool Jpeg = false;
    bool Metafile = false;
    bool Gif = false;
    bool Png = false;
};

// Both metafile formats share the Windows metafile dialog; any other index, -1 included, shows
// none and leaves every flag false, so at most the chosen format's flag is true.
TAcceptance ShowFormatDialog(TBatchWindow& window, int formatIndex) {
    TAcceptance accepted;
    switch (static_cast<TOutputFormat>(formatIndex)) {
    case TOutputFormat::ofJpeg: accepted.Jpeg = window.ShowOptionsDialog(TOutputFormat::ofJpeg); break;
    case TOutputFormat::ofWindowsMetafile:
    case TOutputFormat::ofEnhancedMetafile:
        accepted.Metafile = window.ShowOptionsDialog(TOutputFormat::ofWindowsMetafile);
        break;
    case TOutputFormat::ofGif: accepted.Gif = window.ShowOptionsDialog(TOutputFormat::ofGif); break;
    case TOutputFormat::ofPng: accepted.Png = window.ShowOptionsDialog(TOutputFormat::ofPng); break;
    default: break;
    }
    return accepted;
}

// The singular covers 0 and 1: Count(0, "erreur", "erreurs") gives "0 erreur", Count(3, ...) gives
// "3 erreurs".
std::string Count(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n > 1 ? many : one); }

} // namespace

std::string FinishedText(const TBatchSummary& summary) {
    const char* head = summary.Stopped ? batch_texts::kStopped : batch_texts::kFinished;
    // A clean, unstopped batch shows the bare head; otherwise the converted count always follows
    // and each other count only when not zero, e.g. stopped with 26 converted and 3 failed gives
    // "Conversion arrêtée : 26 fichiers convertis, 3 erreurs".
    if (!summary.Stopped && summary.Failed == 0 && summary.Warned == 0 && summary.Skipped == 0) return head;
    std::string text = std::string(head) + " : " + Count(summary.Converted, "fichier converti", "fichiers convertis");
    if (summary.Skipped) text += ", " + Count(summary.Skipped, "ignoré", "ignorés");
    if (summary.Failed) text += ", " + Count(summary.Failed, "erreur", "erreurs");
    if (summary.Warned) text += ", " + Count(summary.Warned, "avertissement", "avertissements");
    return text;
}

TWindowBatch::TWindowBatch(TBatchWindow& window) : window_(window) {}

// Destroying the job asks its workers to stop and joins them, so no worker still calls this
// observer while the members are destroyed.
TWindowBatch::~TWindowBatch() { job_.reset(); }

void TWindowBatch::Start() {
    // While a batch runs, a second press starts nothing.
    if (job_) return;
    std::vector<std::string> entries = window_.SelectedEntries();
    const std::string sourceFolder = window_.SourceFolder();
    const std::string destination = window_.DestinationFolder();
    std::vector<TBatchSource> sources;
    // entries and sources stay parallel: the plan below is built without allFrames, so its entry i
    // is source i and entries_[index] names the file of plan index index.
    for (const std::string& entry : entries) sources.push_back({SourcePath(sourceFolder, SplitEntry(entry)), destination});
    if (window_.IncludeSubfolders()) {
        const size_t selected = sources.size();
        AddSubfolders(sourceFolder, destination, sources);
        // Files of the sub-folders show as their path below the source folder.
        for (size_t i = selected; i < sources.size(); ++i)
            entries.push_back(std::filesystem::path(sources[i].Path).lexically_relative(sourceFolder).string());
    }
    // Nothing selected and no sub-folder file: the window is left untouched.
    if (sources.empty()) return;
    window_.SetConverting(true);
    window_.ShowProgress(0);
    window_.ShowStatus(batch_texts::kStarting);
    const int formatIndex = window_.FormatIndex();
    // The modal dialog comes after the window already shows the batch as converting; its result
    // only sets the acceptance flags below, which replace whatever Options() returned.
    const TAcceptance accepted = ShowFormatDialog(window_, formatIndex);

    TConversionOptions options = window_.Options();
    options.FormatIndex = formatIndex;
    options.JpegAccepted = accepted.Jpeg;
    options.MetafileAccepted = accepted.Metafile;
    options.GifAccepted = accepted.Gif;
    options.PngAccepted = accepted.Png;

    // Reset before the job exists, because its workers start inside job_->Start and may call
    // FileStep, which reads entries_, at once.
    entries_ = std::move(entries);
    problems_.clear();
    progress_ = 0;
    progressChanged_ = false;
    job_ = std::make_unique<TBatchJob>(TBatchPlan(sources, formatIndex, options.IfExists),
                                       options, window_.Jobs());
    job_->BeforeFile = BeforeFile;
    job_->Start(*this);
}

void TWindowBatch::RequestStop() {
    if (job_) job_->RequestStop();
}

void TWindowBatch::Queue(std::function<void()> report) {
    bool first;
    {
        std::lock_guard lock(queueLock_);
        // Only the report that finds nothing pending posts a ShowQueued call; later ones ride on
        // it. An empty report is not stored but can still post a call, which FileDone uses to
        // deliver a preview.
        first = NothingQueued();
        if (report) queue_.push_back(std::move(report));
    }
    if (first) window_.Post([this] { ShowQueued(); });
}

void TWindowBatch::ShowQueued() {
    std::vector<std::function<void()>> reports;
    std::shared_ptr<TGraphic> preview;
    bool progressChanged;
    double progress;
    {
        std::lock_guard lock(queueLock_);
        // Everything pending is taken under the lock and shown after it is released, so window
        // calls never run while holding queueLock_.
        reports.swap(queue_);
        preview = std::move(preview_);
        preview_.reset();
        progressChanged = progressChanged_;
        progressChanged_ = false;
        progress = progress_;
    }
    // Progress first, then the latest preview, then the reports in queue order; a fraction of
    // 0.4567 shows position 456.
    if (progressChanged) window_.ShowProgress(static_cast<int>(progress * kProgressMax));
    if (preview && window_.Visualise()) window_.ShowConverted(std::move(preview));
    for (auto& report : reports) report();
}

void TWindowBatch::FileStep(size_t index, TFileStep step) {
    const std::string& entry = entries_[index];
    switch (step) {
    case TFileStep::fsLoading: Queue([this, text = batch_texts::kLoading + entry] { window_.ShowStatus(text); }); break;
    case TFileStep::fsConverting:
        Queue([this, text = batch_texts::kConverting + entry] { window_.ShowStatus(text); });
        break;
    case TFileStep::fsWriting: Queue([this] { window_.ShowStatus(batch_texts::kWriting); }); break;
    case TFileStep::fsDisposing: Queue([this] { window_.ShowStatus(batch_texts::kDeleting); }); break;
    }
}

void TWindowBatch::BatchProgress(double fraction) {
    bool post;
    {
        std::lock_guard lock(queueLock_);
        // Only the latest fraction is kept: a newer value overwrites one the window has not shown
        // yet.
        post = NothingQueued();
        progress_ = fraction;
        progressChanged_ = true;
    }
    if (post) window_.Post([this] { ShowQueued(); });
}

void TWindowBatch::FileDone(const TFileReport& report, std::shared_ptr<TGraphic> graphic) {
    if (graphic) {
        std::lock_guard lock(queueLock_);
        // A later picture replaces one still waiting, so a lagging window previews only the
        // newest.
        preview_ = std::move(graphic);
    }
    if (report.Failed || !report.Warnings.empty()) {
        TFileReport problem = report;
        problem.Source = entries_[report.Index];   // the name the user sees in the list
        // problems_ is pushed only inside the queued call, on the window's thread, so it needs no
        // lock.
        Queue([this, problem = std::move(problem)] { problems_.push_back(problem); });
    } else {
        // Nothing to report, but this still posts a ShowQueued call when none is pending, so the
        // preview stored above is shown.
        Queue({});
    }
}

void TWindowBatch::BatchDone(const TBatchSummary& summary) {
    // Queued rather than run here, so Finish runs on the window's thread after every report queued
    // before it.
    Queue([this, summary] { Finish(summary); });
}

void TWindowBatch::Finish(const TBatchSummary& summary) {
    job_.reset();   // every worker has finished: this only joins them
    // A stopped batch keeps the position it reached.
    if (!summary.Stopped) window_.ShowProgress(kProgressMax);
    window_.ShowStatus(FinishedText(summary));
    window_.SetConverting(false);
    if (!problems_.empty()) window_.ShowProblems(problems_);
    window_.BatchEnded();
}

} // namespace vermaline
