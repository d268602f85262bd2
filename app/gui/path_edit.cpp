/*
 * Keeps a line edit in step with a TDirectoryListBox. Enter resolves the typed text through
 * FolderOf and opens it in the list, or else passes it to OnRejected and selects it. Losing focus,
 * except to a popup, shows the list's folder again.
 */
#include "app/gui/path_edit.h"

#include <QDir>
#include <QFocusEvent>
#include <QFileInfo>
#include <QUrl>

#include "app/gui/directory_list_box.h"

namespace vermaline::gui {

TPathEdit::TPathEdit(TDirectoryListBox& list, QWidget* parent) : QLineEdit(parent), list_(list) {
    ShowFolder();
    connect(this, &QLineEdit::returnPressed, this, [this] { Open(); });
}

void TPathEdit::ShowFolder() {
    setText(QDir::toNativeSeparators(list_.Directory()));
    // The cursor goes to the start, so a long path shows its beginning.
    setCursorPosition(0);
}

QString TPathEdit::FolderOf(const QString& typed) const {
    QString text = typed.trimmed();
    // A file manager copies folders as addresses.
    if (text.startsWith("file:", Qt::CaseInsensitive)) text = QUrl(text).toLocalFile();
    // Only "~" alone or "~/…" is expanded to the home folder; "~name" stays as typed.
    if (text == "~" || text.startsWith("~/")) text = QDir::homePath() + text.mid(1);
    if (text.isEmpty()) return {};
    // Relative text is resolved against the list's folder, and absolute text stays absolute. For
    // example, with "/a/b" shown, "../c" gives "/a/c".
    return QDir::cleanPath(QDir(list_.Directory()).absoluteFilePath(text));
}

void TPathEdit::Open() {
    const QString folder = FolderOf(text());
    // A file or a missing path is rejected alike; the text stays, selected so it can be retyped.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        if (OnRejected) OnRejected(text());
        selectAll();
        return;
    }
    list_.SetDirectory(folder);
    ShowFolder();
}

void TPathEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A context menu (to paste) takes the focus for a moment: the typed text stays.
    if (event->reason() != Qt::PopupFocusReason) ShowFolder();
}

} // namespace vermaline::gui
