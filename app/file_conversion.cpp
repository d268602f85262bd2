/*
 * Runs a file's conversion, from its path to a written output and the optional removal of its
 * source. ConvertFile checks the path and loads the picture with progress and warning handlers,
 * which are detached again once loading ends. It then hands the picture to ConvertPicture, dates
 * the output and disposes of the source. ConvertFrames does the same picture by picture through
 * ForEachFrame, collecting per-frame failures instead of throwing, and disposes only when every
 * frame was written. Loading counts as the first 80% of a file's progress.
 */
#include "app/file_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "app/conversion_pipeline.h"
#include "app/source_frames.h"
#include "app/trash.h"
#include "base/exceptions.h"
#include "platform/system/file_names.h"
#include "platform/image/orientation.h"
#include "platform/image/picture.h"

namespace vermaline {

namespace {

// Loading takes most of a file's time; drawing and writing the rest.
constexpr double kLoadShare = 0.8;

} // namespace

TEntryName SplitEntry(const std::string& entryText) {
    // The extension is cut from the end of the text, so "a.b.png" splits into "a.b" and ".png".
    const std::string extension = ExtractFileExt(entryText);
    return {entryText.substr(0, entryText.size() - extension.size()), extension};
}

std::string SourcePath(const std::string& folder, const TEntryName& entry) {
    return IncludeTrailingPathDelimiter(folder) + entry.BaseName + entry.Extension;
}

bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Both paths are made absolute and normalised, so "dir/../x.png" and "dir/x.png" compare equal
    // even before either file exists. fs::equivalent then catches other names of one existing
    // file, and gives false on error.
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, error), error);
    const fs::path pb = fs::weakly_canonical(fs::absolute(b, error), error);
    if (pa == pb) return true;
    return fs::equivalent(a, b, error);
}

bool DisposeOfSource(const std::string& sourcePath, const std::optional<std::string>& outputPath,
                     TSourceDisposal disposal, const std::function<void(const std::string&)>& onWarning) {
    const auto warn = [&](const std::string& message) {
        if (onWarning) onWarning(message);
    };
    // Nothing is removed when keeping was chosen or when there is no output.
    if (disposal == TSourceDisposal::sdKeep || !outputPath) return false;
    // Checked before any removal, so a conversion that overwrote its own source never deletes the
    // new output.
    if (SameFile(sourcePath, *outputPath)) {
        warn(messages::kSourceIsItsOutput);
        return false;
    }
    if (disposal == TSourceDisposal::sdTrash) {
        // An empty message means the file went to the trash; anything else is the reason it did
        // not.
        const std::string failure = MoveToTrash(sourcePath);
        if (!failure.empty()) warn(Format(messages::kSourceNotTrashed, failure.c_str()));
        return failure.empty();
    }
    // Any disposal other than keep and trash deletes the file outright; errno supplies the reason
    // text.
    if (std::remove(sourcePath.c_str()) != 0) {
        warn(Format(messages::kSourceNotDeleted, std::strerror(errno)));
        return false;
    }
    return true;
}

void CheckSourceFile(const std::string& sourcePath) {
    std::error_code error;
    // The error_code form does not throw. A path whose status cannot be read is not a folder and
    // does not exist, so it ends in kSourceNotFound.
    const auto status = std::filesystem::status(sourcePath, error);
    if (std::filesystem::is_directory(status)) throw EFOpenError(messages::kSourceIsAFolder);
    if (!std::filesystem::exists(status)) throw EFOpenError(messages::kSourceNotFound);
}

namespace {

// The decoded picture through the conversion pipeline to outputPath (nothing when there is
// none), the output then dated as its source when asked; onPrepared runs once the picture is
// ready to be drawn.
void WritePicture(TPicture& picture, const std::string& sourcePath, const std::optional<std::string>& outputPath,
                  const TConversionOptions& options, bool keepPicture, const std::function<void()>& onPrepared = {}) {
    ConvertPicture(picture, outputPath, options, keepPicture, onPrepared);
    if (!outputPath || !options.KeepDates) return;
    std::error_code error;
    std::filesystem::last_write_time(*outputPath, std::filesystem::last_write_time(sourcePath, error), error);
}

} // namespace

void ConvertFile(TPicture& picture, const std::string& sourcePath, const std::optional<std::string>& outputPath,
                 const TConversionOptions& options, const TFileEvents& events, bool keepPicture) {
    const auto step = [&](TFileStep s) {
        if (events.OnStep) events.OnStep(s);
    };
    step(TFileStep::fsLoading);
    CheckSourceFile(sourcePath);
    if (events.OnProgress)
        picture.OnProgress = [&](TGraphic&, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string&) {
            // Loading progress is scaled into 0 to 0.8: 50 percent reports 0.4, and any percent
            // above 100 is capped. Only the running stage reports.
            if (stage == TProgressStage::psRunning) events.OnProgress(kLoadShare * std::min<int>(percent, 100) / 100.0);
        };
    picture.OnWarning = events.OnWarning;
    {
        // The loaded graphic may outlive this call (the window's preview shows it): it keeps no
        // handler that points into this conversion.
        struct TDetach {
            TPicture& Picture;
            // Runs whether LoadFromFile returns or throws, clearing the handlers on both the
            // picture and its graphic.
            ~TDetach() {
                Picture.OnProgress = nullptr;
                Picture.OnWarning = nullptr;
                if (TGraphic* g = Picture.Graphic()) {
                    g->OnProgress = nullptr;
                    g->OnWarning = nullptr;
                }
            }
        } detach{picture};
        picture.LoadFromFile(sourcePath);
    }
    // ConvertPicture runs this after the picture is prepared and before drawing, moving progress
    // to the end of the loading share.
    WritePicture(picture, sourcePath, outputPath, options, keepPicture, [&] {
        if (events.OnProgress) events.OnProgress(kLoadShare);
        step(TFileStep::fsConverting);
    });
    // Reported after WritePicture returns, when the output is already written.
    step(TFileStep::fsWriting);
    // Mirrors DisposeOfSource's own early return, so fsDisposing is reported only when removal can
    // be attempted.
    if (options.Disposal != TSourceDisposal::sdKeep && outputPath) {
        step(TFileStep::fsDisposing);
        DisposeOfSource(sourcePath, outputPath, options.Disposal, events.OnWarning);
    }
    if (events.OnProgress) events.OnProgress(1.0);
}

void ConvertFrames(const std::string& sourcePath, const std::vector<std::optional<std::string>>& outputs,
                   const TConversionOptions& options,
                   const std::function<void(int frame, const std::string& failure)>& onFrameDone,
                   const TFileEvents& events) {
    if (events.OnStep) events.OnStep(TFileStep::fsLoading);
    CheckSourceFile(sourcePath);
    const int count = static_cast<int>(outputs.size());
    bool everyFrameWritten = true;
    // A failure or a frame without an output blocks disposal; only frames with an output reach
    // onFrameDone. Progress is (frame + 1) / count, so frame 2 of 4 reports 0.75.
    const auto done = [&](int frame, const std::string& failure) {
        if (!failure.empty() || !outputs[static_cast<size_t>(frame)]) everyFrameWritten = false;
        if (outputs[static_cast<size_t>(frame)]) onFrameDone(frame, failure);
        if (events.OnProgress) events.OnProgress(static_cast<double>(frame + 1) / count);
    };
    ForEachFrame(
        sourcePath, count, options.Background,
        [&](int frame, TPicture& picture) {
            const std::optional<std::string>& output = outputs[static_cast<size_t>(frame)];
            if (!output) return done(frame, {});
            picture.OnWarning = events.OnWarning;
            try {
                WritePicture(picture, sourcePath, output, options, false);
            } catch (const std::bad_alloc&) {
                return done(frame, messages::kOutOfMemory);
            } catch (const std::exception& error) {
                return done(frame, error.what());
            }
            done(frame, {});
        },
        [&](int frame, const std::string& reason) { done(frame, outputs[static_cast<size_t>(frame)] ? reason : ""); });
    if (events.OnStep) events.OnStep(TFileStep::fsWriting);
    // The count test keeps outputs.front() off an empty vector.
    if (options.Disposal != TSourceDisposal::sdKeep && everyFrameWritten && count > 0) {
        if (events.OnStep) events.OnStep(TFileStep::fsDisposing);
        // An output that is the source itself keeps it (DisposeOfSource says so).
        const auto itself = std::find_if(outputs.begin(), outputs.end(),
                                         [&](const std::optional<std::string>& output) { return SameFile(sourcePath, *output); });
        DisposeOfSource(sourcePath, itself != outputs.end() ? *itself : outputs.front(), options.Disposal, events.OnWarning);
    }
}

} // namespace vermaline
