/*
 * Moves a file into the user's desktop trash. It creates the trash's files and info folders with
 * mode 0700, then claims a free name by creating its information file exclusively. It writes the
 * escaped original path and local deletion time there, then renames the file in. When a later step
 * fails, the information file is removed and the reason returned.
 */
#include "app/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace vermaline {

namespace {

namespace fs = std::filesystem;

fs::path TrashFolder() {
    // Only an absolute XDG_DATA_HOME counts; otherwise HOME is used, or the root when it is unset.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return fs::path(data) / "Trash";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".local/share/Trash";
}

// The path as a URI path: every byte but the unreserved ones and "/" as %XX.
std::string Escaped(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char c : path) {
        // A space becomes "%20", and each byte of a multi-byte character is escaped on its own.
        if (std::isalnum(c) || std::strchr("/-_.~", c)) {
            text += static_cast<char>(c);
        } else {
            text += '%';
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return text;
}

std::string LocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // Local time without a zone, as year-month-dayThour:minute:second.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as a failure, so the loop cannot spin.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string MoveToTrash(const std::string& path) {
    std::error_code error;
    const fs::path source = fs::absolute(path, error).lexically_normal();
    if (error) return error.message();
    // symlink_status judges a link itself, so only a regular file goes on; anything else reports
    // ENOENT.
    if (!fs::is_regular_file(fs::symlink_status(source, error))) return std::strerror(ENOENT);

    const fs::path trash = TrashFolder();
    for (const char* sub : {"files", "info"}) {
        fs::create_directories(trash / sub, error);
        if (error) return error.message();
        ::chmod((trash / sub).c_str(), 0700);
    }
    ::chmod(trash.c_str(), 0700);

    const std::string info = "[Trash Info]\nPath=" + Escaped(source.string()) + "\nDeletionDate=" + LocalTime() + "\n";
    const std::string stem = source.stem().string(), extension = source.extension().string();
    // The information file is created exclusively: it claims the name among other programs
    // putting files in the same trash.
    for (int n = 1; n < 10000; ++n) {
        // For "photo.jpg", the first name is "photo.jpg", then "photo.2.jpg", "photo.3.jpg" and so
        // on.
        const std::string name = n == 1 ? source.filename().string() : stem + "." + std::to_string(n) + extension;
        const fs::path infoPath = trash / "info" / (name + ".trashinfo");
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return std::strerror(errno);
        }
        const bool written = WriteAll(fd, info);
        const bool closed = ::close(fd) == 0;
        const fs::path target = trash / "files" / name;
        // A file already in files under this name gives up the claimed information file and moves
        // on to the next name.
        if (!written || !closed || fs::exists(fs::symlink_status(target, error))) {
            const int cause = written && closed ? EEXIST : errno;
            ::unlink(infoPath.c_str());
            if (cause == EEXIST) continue;
            return std::strerror(cause);
        }
        // rename() never copies: a source on another file system than the trash stays where it is.
        if (::rename(source.c_str(), target.c_str()) != 0) {
            // errno is saved because unlink may change it.
            const int cause = errno;
            ::unlink(infoPath.c_str());
            return std::strerror(cause);
        }
        return {};
    }
    // Every one of the 9999 names is taken.
    return std::strerror(EEXIST);
}

} // namespace vermaline
