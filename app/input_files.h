#pragma once
// Inputs as the files of a batch: files as given, the pictures of a folder (and of its
// sub-folders with recursion, their outputs in the same sub-folders under the destination), and
// lists of files read from a file or the standard input.
#include <istream>
#include <string>
#include <vector>

#include "app/batch_plan.h"

namespace vermaline {

// Each argument with its destination. A folder gives the files in it whose extension a
// registered graphic class reads, by name; hidden files and folders are skipped, and symbolic
// links to folders are not followed. Anything else (a file, a missing path, a folder without
// pictures) is kept as given, so that the batch reports it.
std::vector<TBatchSource> ExpandInputs(const std::vector<std::string>& arguments, const std::string& outputFolder,
                                       bool recursive);

// The pictures of folder's sub-folders, all the way down, each with its output in the same
// sub-folder under outputFolder (the window's "Inclure les sous-dossiers").
void AddSubfolders(const std::string& folder, const std::string& outputFolder, std::vector<TBatchSource>& list);

// The paths of a list, one a line (a carriage return before the line end is dropped), or
// separated by NUL characters; empty entries are skipped.
std::vector<std::string> ReadFileList(std::istream& in, bool nulSeparated);

} // namespace vermaline
