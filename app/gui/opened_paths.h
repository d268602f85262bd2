#pragma once
// What the window opens for files and folders named on its command line or dropped on it: the
// folder of the first one that exists (a folder stands for itself) and the names of the given
// files that lie in that folder, in the order given.
#include <QString>
#include <QStringList>

class QMimeData;

namespace vermaline::gui {

struct TOpenedPaths {
    QString Folder;       // empty when none of the paths exists
    QStringList Files;    // bare file names in Folder
};

TOpenedPaths OpenedPaths(const QStringList& paths);

// The local files and folders of dragged data (text/uri-list); other URLs are left out.
QStringList LocalPaths(const QMimeData& data);

} // namespace vermaline::gui
