#pragma once
// The editable path above a folder list: it shows the list's folder, and a folder typed or
// pasted into it (a path, "~/…", a path relative to the shown folder, or a file:// address)
// opens in the list when Enter is pressed. Leaving the field puts the list's folder back.
#include <functional>

#include <QLineEdit>

namespace vermaline::gui {

class TDirectoryListBox;

class TPathEdit : public QLineEdit {
public:
    TPathEdit(TDirectoryListBox& list, QWidget* parent);

    // Shows the list's folder (the window calls it when the folder changes).
    void ShowFolder();
    // The folder a typed text names, made absolute against the list's folder.
    QString FolderOf(const QString& typed) const;
    // Called with the typed text when it names no folder.
    std::function<void(const QString& typed)> OnRejected;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Open();
    TDirectoryListBox& list_;
};

} // namespace vermaline::gui
