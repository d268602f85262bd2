#pragma once
// A file list: the files of a folder whose names match the mask ("*.bmp;*.dib", in any case),
// sorted by name, several selectable at once. Files created, renamed or removed while the folder
// is shown appear or vanish; the selection stays on the files that remain.
#include <functional>

#include <QListWidget>
#include <QString>
#include <QStringList>

namespace vermaline::gui {

class TFolderWatcher;

class TFileListBox : public QListWidget {
public:
    explicit TFileListBox(QWidget* parent);

    const QString& Directory() const { return directory_; }
    void SetDirectory(const QString& directory);
    // The mask, and for a file whose name has no extension a test of its content (without one,
    // such a file is listed only when the mask names every file).
    void SetMask(const QString& mask, std::function<bool(const QString& path)> contentTest = {});
    // Lists the folder again.
    void Update();

    // Called when a key (an arrow, Home, End, Page Up or Down, typed letters) moved the current
    // entry to another file.
    std::function<void()> OnKeyMovedCurrent;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Lists the folder again, keeping the selected and current files that are still there.
    void Refresh();

    QString directory_;
    QStringList masks_{"*.*"};
    std::function<bool(const QString& path)> contentTest_;
    TFolderWatcher* watcher_;
};

} // namespace vermaline::gui
