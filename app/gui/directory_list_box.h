#pragma once
// A folder list: the current folder's path, one line per folder from the root down, followed by
// its subfolders. Activating a line (double click, Enter) opens that folder. Subfolders created
// or removed while it is shown appear or vanish; when the folder itself is removed, the list
// goes up to the nearest folder that is left.
#include <functional>

#include <QListWidget>
#include <QString>

namespace vermaline::gui {

class TFolderWatcher;

class TDirectoryListBox : public QListWidget {
public:
    explicit TDirectoryListBox(QWidget* parent);

    const QString& Directory() const { return directory_; }
    // Opens a folder and reports the change; a path that is not a folder changes nothing.
    void SetDirectory(const QString& directory);

    // Called after the current folder changed.
    std::function<void(const QString&)> OnChange;

private:
    void Fill();
    // Lists the folder again after a change on disk.
    void Refresh();
    QString directory_;
    TFolderWatcher* watcher_;
};

} // namespace vermaline::gui
