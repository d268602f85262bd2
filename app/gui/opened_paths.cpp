/*
 * Reduces paths named on the command line or dropped to one folder plus the file names in it, and
 * extracts the local paths from drag data.
 */
#include "app/gui/opened_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace vermaline::gui {

TOpenedPaths OpenedPaths(const QStringList& paths) {
    TOpenedPaths opened;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) continue;
        // Relative names are taken from the current folder, as a shell gives them.
        const QString absolute = QDir::cleanPath(info.absoluteFilePath());
        // The first existing path fixes the folder. For example, "a/x.png" then "b/y.png" gives
        // folder "a" and the files "x.png" only.
        if (opened.Folder.isEmpty()) opened.Folder = info.isDir() ? absolute : QFileInfo(absolute).path();
        // Folders never enter Files, and any later folder argument is skipped.
        if (info.isDir() || QFileInfo(absolute).path() != opened.Folder) continue;
        // A file named twice is listed once, at its first position.
        if (!opened.Files.contains(info.fileName())) opened.Files << info.fileName();
    }
    return opened;
}

QStringList LocalPaths(const QMimeData& data) {
    QStringList paths;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

} // namespace vermaline::gui
