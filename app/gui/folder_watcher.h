#pragma once
// Watches one folder and reports its changes (entries created, renamed or removed, the folder
// itself removed) once for each burst of them: a batch writing hundreds of files into the
// folder makes a list read it again a few times, not hundreds.
#include <functional>

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace vermaline::gui {

class TFolderWatcher : public QObject {
public:
    TFolderWatcher(QObject* parent, std::function<void()> changed);
    // Watches this folder instead of the previous one (nothing for a path that is no folder).
    void Watch(const QString& folder);

private:
    QFileSystemWatcher* watcher_;
    QTimer* burst_;
    std::function<void()> changed_;
};

} // namespace vermaline::gui
