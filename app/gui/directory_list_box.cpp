/*
 * Keeps one current folder, shown as its path from the root with its subfolders below, and lists
 * it again when the folder watcher reports a change. SetDirectory is the one way in: it cleans the
 * path, watches it, refills the list and then calls OnChange. Refresh either climbs to the nearest
 * folder that still exists or refills while keeping the current line and the scroll position.
 */
#include "app/gui/directory_list_box.h"

#include <QDir>
#include <QFileInfo>
#include <QScrollBar>

#include "app/gui/folder_watcher.h"

namespace vermaline::gui {

namespace {
// Each line keeps the full path of its folder under this role, since its text holds only an
// indented name.
constexpr int kPathRole = Qt::UserRole;
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent)
    : QListWidget(parent), watcher_(new TFolderWatcher(this, [this] { Refresh(); })) {
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { SetDirectory(item->data(kPathRole).toString()); });
    SetDirectory(QDir::currentPath());
}

void TDirectoryListBox::SetDirectory(const QString& directory) {
    const QFileInfo info(directory);
    if (!info.isDir()) return;
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    // A path equal to the current one after cleaning (so "/tmp/" and "/tmp" match) changes
    // nothing: no refill and no OnChange.
    if (path == directory_) return;
    directory_ = path;
    watcher_->Watch(directory_);
    Fill();
    if (OnChange) OnChange(directory_);
}

void TDirectoryListBox::Refresh() {
    if (!QFileInfo(directory_).isDir()) {
        QString up = directory_;
        // Walks up parent by parent until a folder exists; at "/" the parent is "/" again, so the
        // loop ends at the root even when nothing else is left.
        for (QString parent = QFileInfo(up).path(); !QFileInfo(up).isDir() && parent != up; parent = QFileInfo(up).path())
            up = parent;
        SetDirectory(up);
        return;
    }
    const QString current = currentItem() ? currentItem()->data(kPathRole).toString() : QString();
    const int scrolled = verticalScrollBar()->value();
    Fill();
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(kPathRole).toString() == current) setCurrentRow(i);
    verticalScrollBar()->setValue(scrolled);
}

void TDirectoryListBox::Fill() {
    clear();
    // The path from the root down, each level indented one step further.
    QStringList levels;
    for (QDir dir(directory_);; ) {
        levels.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp()) break;
    }
    int depth = 0;
    QListWidgetItem* current = nullptr;
    for (const QString& level : levels) {
        const QString name = depth == 0 ? level : QFileInfo(level).fileName();
        auto* item = new QListWidgetItem(QString(depth * 2, ' ') + name, this);
        item->setData(kPathRole, level);
        current = item;
        ++depth;
    }
    const QStringList children =
        QDir(directory_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& child : children) {
        auto* item = new QListWidgetItem(QString(depth * 2, ' ') + child, this);
        item->setData(kPathRole, QDir(directory_).filePath(child));
    }
    setCurrentItem(current);
}

} // namespace vermaline::gui
