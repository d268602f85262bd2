// Files and folders handed to the window, as the program's arguments or dropped on it
// (text/uri-list): the first one's folder opens with the given files selected, the first
// of them previewed.
#include <filesystem>

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "app/gui/filter_combo_box.h"
#include "tests/gui/gui_fixture.h"

namespace vermaline::gui::test {
namespace {

using vermaline::test::TempDir;

// Each image has its own size (a.bmp 3 wide, b.bmp 5, c.bmp 6, d.bmp 7 in the other folder), so
// the preview's width tells which file was shown; "sub" exists so that a path through "sub/.."
// leads back into the source folder.
class Opening : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        other = TempDir();
        WriteGradient(In("a.bmp"), 3, 2);
        WriteGradient(In("b.bmp"), 5, 4);
        WriteGradient(In("c.bmp"), 6, 6);
        WriteGradient(other + "/d.bmp", 7, 3);
        std::filesystem::create_directory(In("sub"));
        // The window starts on the destination folder, so a move to the source or the other folder
        // can be seen.
        Form().DirectoryListBox1->SetDirectory(QString::fromStdString(destination));
    }

    // Sorted, so the comparison depends neither on the list's order nor on the order of selection.
    QStringList Selected() {
        QStringList names;
        for (QListWidgetItem* item : Form().FileListBox1->selectedItems()) names << item->text();
        names.sort();
        return names;
    }

    std::string other;
};

TEST_F(Opening, TheFirstPathsFolderWithTheGivenFilesSelected) {
    const QString s = QString::fromStdString(source);
    const QString o = QString::fromStdString(other);
    const QString d = QString::fromStdString(destination);
    struct Case {
        const char* what;
        QStringList paths;
        const char* filterBefore;   // a source filter chosen before (else the first, every image)
        QString folder;
        QStringList selected;
        QString previewed;   // the current entry, shown in the preview
        int width;           // the preview's picture
    } cases[] = {
        {"two files, the first previewed", {s + "/b.bmp", s + "/a.bmp"}, nullptr, s, {"a.bmp", "b.bmp"}, "b.bmp", 5},
        {"a folder: nothing selected", {s}, nullptr, s, {}, "", 0},
        {"a folder, then a file in it", {o, o + "/d.bmp"}, nullptr, o, {"d.bmp"}, "d.bmp", 7},
        {"a file of another folder is left out", {s + "/c.bmp", o + "/d.bmp"}, nullptr, s, {"c.bmp"}, "c.bmp", 6},
        {"a missing first path is passed over", {s + "/absent.bmp", o + "/d.bmp"}, nullptr, o, {"d.bmp"}, "d.bmp", 7},
        {"an unclean path", {s + "/sub/../a.bmp"}, nullptr, s, {"a.bmp"}, "a.bmp", 3},
        {"the filter hid the file: every image again", {s + "/a.bmp"}, "Images PNG", s, {"a.bmp"}, "a.bmp", 3},
        {"nothing exists: the window stays as it was", {s + "/absent.bmp"}, nullptr, d, {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh windows for each case, so selection, filter and preview do not carry over. The
        // error hook is set again because it belongs to the new main window, not the one the
        // fixture set up.
        forms = CreateApplicationForms();
        Form().ShowErrorMessage = [this](const QString& message) { errors.push_back(message.toStdString()); };
        // The last case expects this folder to stay when no path exists.
        Form().DirectoryListBox1->SetDirectory(d);
        // A filter that hides a.bmp; opening must go back to entry 0 (every image) for the file to
        // be listed and selected.
        if (c.filterBefore) Form().FilterComboBox1->setCurrentIndex(Form().FilterComboBox1->findText(c.filterBefore));
        Form().OpenPaths(c.paths);
        EXPECT_EQ(Form().DirectoryListBox1->Directory(), c.folder);
        EXPECT_EQ(Form().FileListBox1->Directory(), c.folder);
        EXPECT_EQ(Selected(), c.selected);
        QListWidgetItem* current = Form().FileListBox1->currentItem();
        // The current item is checked only when a preview is expected; with none expected, both
        // sides are empty and a width of 0 says that no picture is shown.
        EXPECT_EQ(current && !c.previewed.isEmpty() ? current->text() : QString(), c.previewed);
        // For the first case this is 5, not 3: b.bmp is first in the paths and so previewed,
        // though a.bmp sorts first in the list.
        EXPECT_EQ(Form().Picture().Width(), c.width);
        if (!c.selected.isEmpty()) {
            EXPECT_EQ(Form().FilterComboBox1->currentIndex(), 0);
        }
    }
    EXPECT_TRUE(errors.empty());
}

// OpenPaths resolves relative names against the process's current folder, which is put back at
// once so that later tests do not depend on it.
TEST_F(Opening, RelativeNamesAreTakenFromTheCurrentFolder) {
    const QString before = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(source));
    Form().OpenPaths({"b.bmp", "./c.bmp"});
    QDir::setCurrent(before);
    EXPECT_EQ(Form().DirectoryListBox1->Directory(), QString::fromStdString(source));
    EXPECT_EQ(Selected(), (QStringList{"b.bmp", "c.bmp"}));
}

// The drag reaches the window wherever it enters: the lists under the pointer take no drops
// themselves, so Qt hands the event up to the window.
TEST_F(Opening, DroppedFilesOpenAsArgumentsDo) {
    // The events go to the list's viewport, the widget under the pointer, not to the window
    // itself.
    QWidget* target = Form().FileListBox1->viewport();
    // Returns whether the drag-enter was accepted.
    const auto enter = [&](const QMimeData& data) {
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    QMimeData text;
    text.setText(QString::fromStdString(In("a.bmp")));
    EXPECT_FALSE(enter(text)) << "plain text is not a list of files";
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/a.bmp")});
    EXPECT_FALSE(enter(remote)) << "only local files open";

    QMimeData files;
    // The remote entry is skipped, the first local file (d.bmp) decides the folder, and a.bmp,
    // from another folder, is left out.
    files.setUrls({QUrl("https://example.org/x.bmp"), QUrl::fromLocalFile(QString::fromStdString(other + "/d.bmp")),
                   QUrl::fromLocalFile(QString::fromStdString(In("a.bmp")))});
    ASSERT_TRUE(enter(files));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(Form().DirectoryListBox1->Directory(), QString::fromStdString(other));
    EXPECT_EQ(Selected(), QStringList{"d.bmp"});
    EXPECT_EQ(Form().Picture().Width(), 7);

    // Dropped again into the folder on show, a file written meanwhile is listed and selected.
    WriteGradient(other + "/e.bmp", 2, 9);
    // e.bmp did not exist when the other folder was listed, so the drop must list the folder again
    // for e.bmp to be selectable.
    QMimeData again;
    again.setUrls({QUrl::fromLocalFile(QString::fromStdString(other + "/e.bmp"))});
    ASSERT_TRUE(enter(again));
    QDropEvent second(QPointF(5, 5), Qt::CopyAction, &again, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &second);
    EXPECT_EQ(Selected(), QStringList{"e.bmp"});
    // 9 is e.bmp's height (2 by 9), unlike d.bmp's 3.
    EXPECT_EQ(Form().Picture().Height(), 9);
    // Errors reported through the window's error display during the drops.
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace vermaline::gui::test
