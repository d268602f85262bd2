#pragma once
// The steps that convert one file, shared by the window's batch and the command line.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/conversion_options.h"

namespace vermaline {

class TPicture;

namespace messages {
inline constexpr const char* kSourceNotTrashed = "n'a pas pu être mis à la corbeille (%s) : la source est conservée.";
inline constexpr const char* kSourceNotDeleted = "n'a pas pu être effacé (%s).";
inline constexpr const char* kSourceIsAFolder = "est un dossier sans image";
inline constexpr const char* kSourceNotFound = "fichier introuvable";
inline constexpr const char* kSourceIsItsOutput = "la source est conservée : sa sortie est le fichier lui-même.";
} // namespace messages

// An entry of the file list split at its last "." (the dot goes with the extension; a name
// without one has an empty extension).
struct TEntryName {
    std::string BaseName;
    std::string Extension;
};
TEntryName SplitEntry(const std::string& entryText);

// The folder, a separator unless it ends with one, then the entry's name.
std::string SourcePath(const std::string& folder, const TEntryName& entry);

// Whether two paths name the same file (or would, once it exists).
bool SameFile(const std::string& a, const std::string& b);

// The steps of one file, in order, as the window's status line names them.
enum class TFileStep { fsLoading, fsConverting, fsWriting, fsDisposing };

// What one file's conversion tells as it goes. Every member may be empty.
struct TFileEvents {
    std::function<void(TFileStep step)> OnStep;
    // The file's own progress, from 0 to 1.
    std::function<void(double fraction)> OnProgress;
    // Problems that did not stop the conversion (data ending early, a source that was kept).
    std::function<void(const std::string& message)> OnWarning;
};

// Removes the source of a conversion as disposal says, but only once an output was written and
// only when that output is not the source itself. Problems (a trash that cannot take the file, a
// failed deletion, an output that is its own source) go to onWarning; the source then stays.
// Returns whether the source was removed.
bool DisposeOfSource(const std::string& sourcePath, const std::optional<std::string>& outputPath,
                     TSourceDisposal disposal, const std::function<void(const std::string&)>& onWarning = {});

// Raises EFOpenError kSourceIsAFolder or kSourceNotFound unless the path names a file.
void CheckSourceFile(const std::string& sourcePath);

// Loads, sizes, writes to outputPath (nothing when there is none) and disposes of one file: the
// whole per-file sequence without a window, through the conversion pipeline (ConvertPicture).
// The source is checked first (CheckSourceFile); the output's folder is created with its parents
// when missing (EFCreateError kFolderCreate when it cannot be). With KeepDates the output takes
// the source's modification time. With keepPicture the picture keeps the graphic as drawn
// (upright, in sRGB); otherwise it lets it go as soon as the output no longer needs it.
void ConvertFile(TPicture& picture, const std::string& sourcePath, const std::optional<std::string>& outputPath,
                 const TConversionOptions& options, const TFileEvents& events = {}, bool keepPicture = true);

// ConvertFile for a source whose every picture is written (--all-frames): picture k (a page, a
// frame, an icon image; see ForEachFrame) to outputs[k], none where the plan refused or skipped
// it. Each written or failed picture goes to onFrameDone (failure: the reason, empty when
// written). The source is disposed of only once every picture was written. Raises the reader's
// error when the file cannot be read at all.
void ConvertFrames(const std::string& sourcePath, const std::vector<std::optional<std::string>>& outputs,
                   const TConversionOptions& options,
                   const std::function<void(int frame, const std::string& failure)>& onFrameDone,
                   const TFileEvents& events = {});

} // namespace vermaline
