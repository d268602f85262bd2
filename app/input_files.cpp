/*
 * Expands command-line and window inputs into TBatchSource entries, each a source path with its
 * output folder. AddFolder, shared by ExpandInputs and AddSubfolders, walks one folder in sorted
 * order and recurses into sub-folders with a matching output sub-folder. ReadFileList splits a
 * stream of paths. Filesystem errors go into error codes, so an unreadable folder adds nothing
 * instead of throwing.
 */
#include "app/input_files.h"

#include <algorithm>
#include <filesystem>

#include "platform/image/picture.h"

namespace vermaline {

namespace {

namespace fs = std::filesystem;

bool Hidden(const fs::path& path) {
    const std::string name = path.filename().string();
    // Names starting with a dot count as hidden; an empty file name does not.
    return !name.empty() && name.front() == '.';
}

// The extension includes its dot, as in ".png"; a file without one gives an empty string.
bool Readable(const fs::path& path) { return TPicture::FindFileFormat(path.extension().string()) != nullptr; }

// The pictures of folder in name order, each with its destination below outputFolder.
void AddFolder(const fs::path& folder, const fs::path& outputFolder, bool recursive, std::vector<TBatchSource>& list) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (!Hidden(entry.path())) entries.push_back(entry);
    // Entries share one parent, so comparing whole paths sorts them by name; the iterator itself
    // gives no order.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    for (const fs::directory_entry& entry : entries) {
        // A link to a folder is skipped, while a link to a file passes is_regular_file, which
        // follows it.
        if (entry.is_symlink(error) && entry.is_directory(error)) continue;
        if (entry.is_directory(error)) {
            if (recursive) AddFolder(entry.path(), outputFolder / entry.path().filename(), recursive, list);
        } else if (entry.is_regular_file(error) && Readable(entry.path())) {
            list.push_back({entry.path().string(), outputFolder.string()});
        }
    }
}

} // namespace

void AddSubfolders(const std::string& folder, const std::string& outputFolder, std::vector<TBatchSource>& list) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (!Hidden(entry.path()) && !entry.is_symlink(error) && entry.is_directory(error)) entries.push_back(entry);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    for (const fs::directory_entry& entry : entries)
        AddFolder(entry.path(), fs::path(outputFolder) / entry.path().filename(), true, list);
}

std::vector<TBatchSource> ExpandInputs(const std::vector<std::string>& arguments, const std::string& outputFolder,
                                       bool recursive) {
    std::vector<TBatchSource> list;
    for (const std::string& argument : arguments) {
        std::error_code error;
        const size_t before = list.size();
        // A file argument, a missing path or an unreadable folder leaves the list unchanged, so
        // the next line adds it as given.
        if (fs::is_directory(argument, error)) AddFolder(argument, outputFolder, recursive, list);
        // A folder without pictures stays in the list, so that the batch says so.
        if (list.size() == before) list.push_back({argument, outputFolder});
    }
    return list;
}

std::vector<std::string> ReadFileList(std::istream& in, bool nulSeparated) {
    std::vector<std::string> paths;
    for (std::string line; std::getline(in, line, nulSeparated ? '\0' : '\n');) {
        if (!nulSeparated && !line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) paths.push_back(std::move(line));
    }
    return paths;
}

} // namespace vermaline
