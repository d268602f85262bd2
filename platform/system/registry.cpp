/*
 * Stores settings as a REGEDIT4-style text file of bracketed sections that hold quoted text values
 * and dword values. TRegistry keeps the parsed sections in memory; OpenKey reloads the file and
 * selects a section named from RootKey and the key, and it must come before reads and writes. Each
 * write updates the section in memory and saves the whole store by writing a temporary file and
 * renaming it over the target. Load discards everything when the file is malformed.
 */
#include "platform/system/registry.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/exceptions.h"

namespace vermaline {

namespace {

constexpr const char* kHeader = "REGEDIT4";

using TSections = std::map<std::string, std::map<std::string, std::variant<std::string, uint32_t>>>;

// Backslashes and quotes are escaped as in the export format; line breaks too, so that a text
// holding one (a folder name may) stays on its line.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            if (c == '\\' || c == '"') out += '\\';
            out += c;
        }
    }
    return out;
}

// Reads a quoted string starting at pos (which holds the opening quote); returns false when it
// is not well formed. pos ends after the closing quote.
bool ReadQuoted(const std::string& line, size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '\\' && pos + 1 < line.size()) {
            const char escaped = line[++pos];
            // Undoes Escape: \n and \r become line breaks again, and any other escaped character
            // stands for itself.
            out += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
        } else if (c == '"') {
            ++pos;
            return true;
        } else {
            out += c;
        }
    }
    // Reaching the end of the line without a closing quote fails.
    return false;
}

std::string SectionName(const std::string& root, std::string key) {
    while (!key.empty() && key.front() == '\\') key.erase(0, 1);
    while (!key.empty() && key.back() == '\\') key.pop_back();
    // Backslashes at either end of the key are trimmed, so such a key names the same section as
    // one without them; an empty key names the root itself.
    return key.empty() ? root : root + "\\" + key;
}

// Reads a whole store. Anything that is not a section line, a text value or a dword value,
// and a last line without its line end (a file cut short), makes the whole file unreadable:
// a damaged file gives no settings rather than some of them.
bool ParseStore(std::istream& in, TSections& sections) {
    std::string line;
    // eof right after getline means the line had no line end, so even a file holding only the
    // header must end with one.
    if (!std::getline(in, line) || in.eof()) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line != kHeader) return false;
    TSections::mapped_type* section = nullptr;
    while (std::getline(in, line)) {
        // The same rule holds for every later line: a last line without its line end rejects the
        // file.
        if (in.eof()) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // A section that appears twice is merged into one map entry; a repeated value name
            // keeps its last value.
            section = &sections[line.substr(1, line.size() - 2)];
            continue;
        }
        size_t pos = 0;
        std::string name;
        if (!section || !ReadQuoted(line, pos, name) || pos >= line.size() || line[pos] != '=') return false;
        ++pos;
        if (line.compare(pos, 6, "dword:") == 0) {
            const std::string digits = line.substr(pos + 6);
            // One to eight hex digits, so the value always fits in 32 bits.
            if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return false;
            (*section)[name] = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
        } else {
            std::string text;
            // The text must run to the end of the line, with nothing after its closing quote.
            if (!ReadQuoted(line, pos, text) || pos != line.size()) return false;
            (*section)[name] = text;
        }
    }
    return true;
}

} // namespace

TRegistry::TRegistry() : fileName_(DefaultFileName()) {}

TRegistry::TRegistry(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TRegistry::DefaultFileName() {
    std::string base;
    // XDG_CONFIG_HOME comes first, then HOME/.config, then a relative .config when neither is set
    // or both are empty.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = ".config";
    }
    return base + "/vermaline/registry.reg";
}

void TRegistry::Load() {
    sections_.clear();
    std::ifstream in(fileName_, std::ios::binary);
    // A missing file leaves no settings; a malformed one is cleared rather than kept in part.
    if (in && !ParseStore(in, sections_)) sections_.clear();
}

void TRegistry::Save() {
    std::ostringstream out;
    out << kHeader << "\r\n";
    // Sections and values come out in the maps' sorted order, with CRLF line ends that ParseStore
    // strips again.
    for (const auto& [sectionName, values] : sections_) {
        out << "\r\n[" << sectionName << "]\r\n";
        for (const auto& [name, value] : values) {
            out << '"' << Escape(name) << "\"=";
            if (const auto* text = std::get_if<std::string>(&value)) {
                out << '"' << Escape(*text) << '"';
            } else {
                char digits[16];
                std::snprintf(digits, sizeof digits, "dword:%08x", std::get<uint32_t>(value));
                out << digits;
            }
            out << "\r\n";
        }
    }
    const std::string data = out.str();
    std::error_code ignored;
    // A failure to create the folder is ignored here; the write below then fails and throws.
    std::filesystem::create_directories(std::filesystem::path(fileName_).parent_path(), ignored);
    // The process id keeps two processes that save at the same time from sharing one temporary
    // file.
    const std::string temporary = fileName_ + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(data.data(), static_cast<std::streamsize>(data.size()));
        file.flush();
        if (!file) {
            std::filesystem::remove(temporary, ignored);
            throw ERegistryException(Format("Impossible d'écrire dans le registre (%s)", fileName_.c_str()));
        }
    }
    try {
        // rename replaces the target in one step, so a reader sees either the whole old file or
        // the whole new one.
        ReplaceFile(temporary, fileName_);
    } catch (...) {
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

void TRegistry::ReplaceFile(const std::string& temporary, const std::string& target) {
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
        throw ERegistryException(Format("Impossible d'écrire dans le registre (%s)", target.c_str()));
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    CloseKey();
    // Reloads the file on every open, so values saved meanwhile by another TRegistry are seen.
    Load();
    const std::string name = SectionName(RootKey, key);
    if (sections_.find(name) == sections_.end()) {
        if (!canCreate) return false;
        // A created key is saved at once, so it exists on disk even with no values.
        sections_[name];
        Save();
    }
    currentKey_ = name;
    open_ = true;
    return true;
}

void TRegistry::CloseKey() {
    open_ = false;
    currentKey_.clear();
}

const TRegistry::Value* TRegistry::Find(const std::string& name) const {
    if (!open_) return nullptr;
    const auto section = sections_.find(currentKey_);
    if (section == sections_.end()) return nullptr;
    const auto value = section->second.find(name);
    return value == section->second.end() ? nullptr : &value->second;
}

bool TRegistry::ValueExists(const std::string& name) const { return Find(name) != nullptr; }

std::string TRegistry::ReadString(const std::string& name) const {
    const Value* value = Find(name);
    // A missing value reads as an empty string, but a dword value under that name throws.
    if (!value) return {};
    if (const auto* text = std::get_if<std::string>(value)) return *text;
    throw ERegistryException(Format(messages::kRegistryBadValue, name.c_str()));
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
    const Value* value = Find(name);
    if (value)
        if (const auto* number = std::get_if<uint32_t>(value)) return static_cast<int32_t>(*number);
    throw ERegistryException(Format(messages::kRegistryBadValue, name.c_str()));
}

void TRegistry::Write(const std::string& name, Value value) {
    if (!open_) throw ERegistryException(Format(messages::kRegistryBadValue, name.c_str()));
    // Every write rewrites the whole file.
    sections_[currentKey_][name] = std::move(value);
    Save();
}

void TRegistry::WriteString(const std::string& name, const std::string& value) { Write(name, value); }

// Stored as the same bits, so -1 is written as dword:ffffffff.
void TRegistry::WriteInteger(const std::string& name, int32_t value) { Write(name, static_cast<uint32_t>(value)); }

} // namespace vermaline
