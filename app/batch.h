#pragma once
// The batch the "&Convertir" button runs, written against the window it drives so that the
// same sequence runs in the Qt window and in tests. What to convert is read once, when the
// button is pressed; the files are then converted on worker threads while the window stays
// responsive, and every report comes back to the window's own thread.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/batch_job.h"
#include "app/conversion_options.h"

namespace vermaline {

class TGraphic;

// What the batch asks of the main window. The reading calls are made once, on the window's
// thread, when a batch starts; the reporting calls are made on the window's thread.
class TBatchWindow {
public:
    virtual ~TBatchWindow() = default;

    // The texts of the selected entries of the file list, in list order.
    virtual std::vector<std::string> SelectedEntries() = 0;
    virtual std::string SourceFolder() = 0;
    virtual std::string DestinationFolder() = 0;
    // The entry index of the output format list (-1 when none is selected).
    virtual int FormatIndex() = 0;
    // Shows the options dialog of the format modally (for the metafiles after copying the
    // width and height fields into it); returns whether it closed with the OK result.
    virtual bool ShowOptionsDialog(TOutputFormat format) = 0;
    // Size, colours, dialog fields and "Effacer" as the controls stand (the acceptance flags
    // and the format index are the batch's own).
    virtual TConversionOptions Options() = 0;
    // Files converted at once.
    virtual unsigned Jobs() = 0;
    // "Inclure les sous-dossiers": the pictures of the source folder's sub-folders join the
    // selected files, their outputs in the same sub-folders under the destination.
    virtual bool IncludeSubfolders() { return false; }

    // Runs call on the window's thread soon, after the calls posted before it. Called from
    // any thread.
    virtual void Post(std::function<void()> call) = 0;

    // "Convertir" becomes "Arrêter", "Fermer" is disabled and the cursor shows the work (true);
    // or back (false).
    virtual void SetConverting(bool converting) = 0;
    // The whole batch's progress, 0 to kProgressMax.
    virtual void ShowProgress(int position) = 0;
    virtual void ShowStatus(const std::string& text) = 0;
    // "Visualiser": whether the preview follows each converted file.
    virtual bool Visualise() = 0;
    virtual void ShowConverted(std::shared_ptr<TGraphic> graphic) = 0;
    // The end of a batch in which some files failed or converted with warnings: one dialog
    // that names each such file with its messages.
    virtual void ShowProblems(const std::vector<TFileReport>& problems) = 0;
    // Every file is done (or the batch stopped); the window is ready for the next batch.
    virtual void BatchEnded() {}
};

// Status texts, in the order the batch shows them.
namespace batch_texts {
inline constexpr const char* kStarting = "Démarrage de la conversion.";
inline constexpr const char* kLoading = "Chargement de ";
inline constexpr const char* kConverting = "Conversion de ";
inline constexpr const char* kWriting = "Écriture du fichier";
inline constexpr const char* kDeleting = "Effacement de l'image source";
inline constexpr const char* kFinished = "Conversion terminée";
inline constexpr const char* kStopped = "Conversion arrêtée";
} // namespace batch_texts

// "Conversion terminée" when every file converted cleanly; otherwise the counts:
// "Conversion terminée : 26 fichiers convertis, 3 erreurs" (or "Conversion arrêtée : …").
std::string FinishedText(const TBatchSummary& summary);

class TWindowBatch : private TBatchObserver {
public:
    explicit TWindowBatch(TBatchWindow& window);
    // Stops and waits for the files in progress.
    ~TWindowBatch() override;

    // "&Convertir": with entries selected, shows the format's dialog, takes the entries, the
    // folders, the format and every option as they stand, and starts converting; returns at
    // once. Without a selection it does nothing.
    void Start();
    bool Running() const { return job_ != nullptr; }
    // "Arrêter": no further file is started; the batch ends when the files in progress do.
    void RequestStop();

    // Runs before each file on its worker (tests hold a file there).
    std::function<void(size_t index)> BeforeFile;

private:
    void FileStep(size_t index, TFileStep step) override;
    void BatchProgress(double fraction) override;
    void FileDone(const TFileReport& report, std::shared_ptr<TGraphic> graphic) override;
    bool WantsGraphic() override { return true; }
    void BatchDone(const TBatchSummary& summary) override;

    // Queues a report for the window's thread; one posted call shows every queued report.
    void Queue(std::function<void()> report);
    void ShowQueued();
    // Whether the window has no call pending: the next report posts one (under queueLock_).
    bool NothingQueued() const { return queue_.empty() && !progressChanged_; }
    void Finish(const TBatchSummary& summary);

    TBatchWindow& window_;
    std::vector<std::string> entries_;   // the names the user sees, by file of the batch
    std::unique_ptr<TBatchJob> job_;
    std::vector<TFileReport> problems_;

    std::mutex queueLock_;
    std::vector<std::function<void()>> queue_;
    // Only the latest converted picture waits for the preview, however far the window lags.
    std::shared_ptr<TGraphic> preview_;
    double progress_ = 0;
    bool progressChanged_ = false;
};

} // namespace vermaline
