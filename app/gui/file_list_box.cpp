/*
 * Lists the files of one folder that match a semicolon-separated wildcard mask, with an optional
 * content test for names without a dot, and keeps the list current through the folder watcher.
 * SetDirectory, SetMask and the watcher all end in Update, which clears and rebuilds the whole
 * list. Refresh wraps Update to put back the selection, the current entry and the scroll position,
 * matched by file name.
 */
#include "app/gui/file_list_box.h"

#include <QDir>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>

#include "app/gui/folder_watcher.h"

namespace vermaline::gui {

TFileListBox::TFileListBox(QWidget* parent)
    : QListWidget(parent), watcher_(new TFolderWatcher(this, [this] { Refresh(); })) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void TFileListBox::SetDirectory(const QString& directory) {
    directory_ = directory;
    watcher_->Watch(directory_);
    Update();
}

void TFileListBox::keyPressEvent(QKeyEvent* event) {
    const QListWidgetItem* before = currentItem();
    QListWidget::keyPressEvent(event);
    // Only a key that moved the current entry to another, non-null one reports, so Space, or an
    // arrow at the end of the list, stays silent.
    if (currentItem() && currentItem() != before && OnKeyMovedCurrent) OnKeyMovedCurrent();
}

void TFileListBox::Refresh() {
    QSet<QString> selected;
    for (const QListWidgetItem* item : selectedItems()) selected.insert(item->text());
    const QString current = currentItem() ? currentItem()->text() : QString();
    const int scrolled = verticalScrollBar()->value();
    Update();
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* entry = item(i);
        // NoUpdate moves the current entry without touching the selection, which the next line
        // rebuilds from the saved names.
        if (entry->text() == current) setCurrentItem(entry, QItemSelectionModel::NoUpdate);
        entry->setSelected(selected.contains(entry->text()));
    }
    verticalScrollBar()->setValue(scrolled);
}

void TFileListBox::SetMask(const QString& mask, std::function<bool(const QString& path)> contentTest) {
    masks_ = mask.split(';', Qt::SkipEmptyParts);
    contentTest_ = std::move(contentTest);
    Update();
}

void TFileListBox::Update() {
    clear();
    // "*.*" names every file, with an extension or without, as it does on the desktop.
    std::vector<QRegularExpression> patterns;
    bool all = false;
    for (const QString& mask : masks_) {
        if (mask.trimmed() == "*.*" || mask.trimmed() == "*") all = true;
        patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(mask.trimmed()),
                              QRegularExpression::CaseInsensitiveOption);
    }
    const QStringList files =
        QDir(directory_).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        // Names beginning with a dot stay out even under "*"; Hidden and System are asked for so
        // that other files marked hidden or special still appear.
        if (file.startsWith('.')) continue;
        const bool matches =
            all || std::any_of(patterns.begin(), patterns.end(), [&](const auto& p) { return p.match(file).hasMatch(); }) ||
            (contentTest_ && !file.contains('.') && contentTest_(QDir(directory_).filePath(file)));
        if (matches) addItem(file);
    }
}

} // namespace vermaline::gui
