// vermaline-convert: the batch of the window without a window.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/cli/cli_options.h"
#include "app/cli/image_info.h"
#include "app/cli/parallel_conversion.h"
#include "app/file_conversion.h"
#include "app/input_files.h"
#include "app/startup.h"
#include "base/exceptions.h"
#include "platform/image/picture.h"

using namespace vermaline;

namespace {

// A run ends with status 1 when any file failed or an error stopped it, and with 2 for a usage
// error.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// "1:05" or "1:02:05".
std::string Duration(double seconds) {
    // Rounds to the nearest second: 65.6 gives 66, shown "1:06"; 3725.4 gives 3725, shown
    // "1:02:05".
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

// The files of the command line: its arguments and the lists of --files-from, folders expanded.
std::vector<TBatchSource> Sources(const cli::TCommandLine& line) {
    std::vector<std::string> inputs = line.Inputs;
    for (const std::string& list : line.FilesFrom) {
        std::vector<std::string> paths;
        // The paths from each list follow the command line's own inputs, in the order the lists
        // were given.
        if (list == "-") {
            paths = ReadFileList(std::cin, line.NulSeparated);
        } else {
            std::ifstream in(list, std::ios::binary);
            // A list that cannot be opened ends the whole run; main prints it and returns status
            // 1.
            if (!in) throw EFOpenError(Format("Impossible d'ouvrir la liste %s", list.c_str()));
            paths = ReadFileList(in, line.NulSeparated);
        }
        inputs.insert(inputs.end(), paths.begin(), paths.end());
    }
    return ExpandInputs(inputs, line.OutputFolder, line.Recursive);
}

int PrintInfo(const std::vector<TBatchSource>& sources) {
    int status = 0;
    for (const TBatchSource& source : sources) {
        const std::string& input = source.Path;
        try {
            // Each source is handled alone: an error while checking or loading prints that file's
            // message, sets status 1, and the loop moves to the next source.
            CheckSourceFile(input);
            TPicture picture;
            picture.LoadFromFile(input);
            std::printf("%s : %s\n", input.c_str(), cli::DescribeImage(*picture.Graphic(), input).c_str());
        } catch (const std::exception& error) {
            // Flushing stdout first keeps the error after the lines already printed when both
            // streams reach one terminal.
            std::fflush(stdout);
            std::fprintf(stderr, "%s : %s\n", input.c_str(), error.what());
            status = kExitFailed;
        }
    }
    return status;
}

// What a conversion would do, file by file, on the standard output; nothing is written.
int DryRun(const cli::TCommandLine& line, const std::vector<TBatchSource>& sources) {
    // The plan is built with the same arguments ConvertAll uses, so the listed outputs, skips and
    // refusals match a real run.
    const TBatchPlan plan(sources, line.Options.FormatIndex, line.Options.IfExists, line.Options.AllFrames);
    int status = 0;
    for (const TPlannedFile& file : plan.Files()) {
        try {
            // A source that fails the check is reported on the standard output, like every other
            // dry-run line, and gets no further line.
            CheckSourceFile(file.Source);
        } catch (const EFOpenError& error) {
            std::printf("%s : %s\n", file.Source.c_str(), error.what());
            status = kExitFailed;
            continue;
        }
        // A refusal sets status 1; a skip is printed but leaves the status unchanged.
        if (!file.Refusal.empty()) {
            std::printf("%s : %s\n", file.Source.c_str(), file.Refusal.c_str());
            status = kExitFailed;
        } else if (!file.Skip.empty()) {
            std::printf("%s : %s\n", file.Source.c_str(), file.Skip.c_str());
        } else if (file.Output) {
            std::printf("%s -> %s\n", file.Source.c_str(), file.Output->c_str());
        }
    }
    return status;
}

int Convert(const cli::TCommandLine& line, const std::vector<TBatchSource>& sources) {
    // The progress line is drawn only when stderr is a terminal and --quiet is absent.
    const bool progress = !line.Quiet && ::isatty(STDERR_FILENO);
    // hardware_concurrency may return 0, so at least one job is used.
    const unsigned jobs = line.Jobs ? line.Jobs : std::max(1u, std::thread::hardware_concurrency());
    const auto start = std::chrono::steady_clock::now();
    const auto done = [&](const TFileReport& report, size_t finished, size_t total) {
        // Carriage return and erase-to-end-of-line remove the progress line, so a message can be
        // printed in its place.
        if (progress) std::fputs("\r\033[K", stderr);
        // Failures are always printed, skips only without --quiet, and warnings always.
        if (report.Failed || (report.Skipped && !line.Quiet))
            std::fprintf(stderr, "%s : %s\n", report.Source.c_str(), report.Message.c_str());
        for (const std::string& warning : report.Warnings)
            std::fprintf(stderr, "%s : attention : %s\n", report.Source.c_str(), warning.c_str());
        if (progress) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "Conversion : %zu/%zu, %s écoulé", finished, total, Duration(elapsed).c_str());
            // The remaining time extrapolates the average per file: 3 of 10 done in 30 s gives 10
            // s each, so 70 s are left, shown "1:10".
            if (finished < total)
                std::fprintf(stderr, ", environ %s restant",
                             Duration(elapsed / static_cast<double>(finished) * static_cast<double>(total - finished)).c_str());
            // The last call ends the progress line with a newline, so it stays on screen.
            if (finished == total) std::fputc('\n', stderr);
        }
        std::fflush(stderr);
    };
    const bool converted = cli::ConvertAll(sources, line.Options, jobs, done);
    return converted ? 0 : kExitFailed;
}

} // namespace

int main(int argc, char** argv) {
    cli::TCommandLine line;
    try {
        // argv[0] is left out, as ParseCommandLine expects.
        line = cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const cli::TUsageError& error) {
        std::fprintf(stderr, "vermaline-convert : %s\nEssayez « vermaline-convert --help ».\n", error.Message.c_str());
        return kExitUsage;
    }
    // Help and version are answered before graphic classes are registered or any input is read.
    if (line.Help) {
        std::fputs(cli::kHelpText, stdout);
        return 0;
    }
    if (line.Version) {
        std::printf("vermaline-convert %s\n", VERMALINE_VERSION);
        return 0;
    }
    try {
        RegisterGraphicClasses();
        const std::vector<TBatchSource> sources = Sources(line);
        if (line.Info) return PrintInfo(sources);
        // --info takes precedence over --dry-run, and neither writes a file.
        return line.DryRun ? DryRun(line, sources) : Convert(line, sources);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vermaline-convert : %s\n", error.what());
        return kExitFailed;
    }
}
