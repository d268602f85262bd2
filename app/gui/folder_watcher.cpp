/*
 * A QFileSystemWatcher holding at most one folder, plus a single-shot timer: the first change
 * starts the timer, later ones while it runs are dropped, and its timeout calls changed_ once.
 */
#include "app/gui/folder_watcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace vermaline::gui {

namespace {
// Changes closer together than this are reported once.
constexpr int kBurstMs = 100;
}

TFolderWatcher::TFolderWatcher(QObject* parent, std::function<void()> changed)
    : QObject(parent), watcher_(new QFileSystemWatcher(this)), burst_(new QTimer(this)), changed_(std::move(changed)) {
    burst_->setSingleShot(true);
    burst_->setInterval(kBurstMs);
    connect(burst_, &QTimer::timeout, this, [this] { changed_(); });
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!burst_->isActive()) burst_->start();
    });
}

void TFolderWatcher::Watch(const QString& folder) {
    // The old path and any pending report are dropped first, so a change in the previous folder
    // never fires for the new one.
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    burst_->stop();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) watcher_->addPath(folder);
}

} // namespace vermaline::gui
