// The main window as a desktop user handles it: resized, driven from the keyboard, folders typed
// or changed on disk while it is open, sizes typed, the picture drawn at the screen's pixels.
#include <filesystem>
#include <functional>

#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QRadioButton>
#include <QStatusBar>

#include "app/gui/filter_combo_box.h"
#include "app/gui/form4.h"
#include "app/gui/path_edit.h"
#include "app/gui/preview_image.h"
#include "readers/metafile/metafile.h"
#include "platform/image/picture.h"
#include "tests/gui/gui_fixture.h"

namespace vermaline::gui::test {
namespace {

namespace fs = std::filesystem;

// Returns the text of every row, trimmed, so that comparisons ignore any padding the lists put
// around names. It serves both the folder lists and the file list.
QStringList Entries(const QListWidget* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text().trimmed();
    return entries;
}

// Sends only a key press, with no release, through sendEvent, which delivers it synchronously. The
// widget has therefore reacted by the time the call returns. text is what a letter key carries and
// is empty for navigation keys.
void Press(QWidget* widget, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

// Fixture that adds a polling wait, for tests whose outcome depends on events arriving in their
// own time.
class Window : public GuiTest {
protected:
    // Runs the window until `done` holds: file-system changes are reported by the kernel, in
    // their own time.
    static bool WaitUntil(const std::function<bool()>& done) {
        // Thirty seconds at most. Each processEvents call blocks for up to 20 ms waiting for
        // events, so the loop does not spin. The final done() reports the state reached, not
        // whether time ran out.
        QDeadlineTimer deadline(30000);
        while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return done();
    }
};

TEST_F(Window, TheListsAndThePreviewGrowWithTheWindowWhichKeepsItsMinimumSize) {
    Form().show();
    // Processing events lets the layout take effect before any size is read.
    QApplication::processEvents();
    const QSize minimum = Form().minimumSize();
    EXPECT_EQ(Form().size(), minimum) << "it opens at its minimum size";
    // The window's minimum must be at least 518 x 440, and the preview must get at least 169
    // pixels each way.
    EXPECT_GE(minimum.width(), 518);
    EXPECT_GE(minimum.height(), 440);
    EXPECT_GE(Form().Image1->width(), 169);
    EXPECT_GE(Form().Image1->height(), 169);
    QWidget* const growing[] = {Form().DirectoryListBox1, Form().FileListBox1, Form().DirectoryListBox2, Form().Image1};
    std::vector<QSize> before;
    // Sizes taken before growing, compared one by one after the resize: each of the four widgets
    // must become both wider and taller.
    for (QWidget* w : growing) before.push_back(w->size());

    Form().resize(1280, 900);
    QApplication::processEvents();
    EXPECT_EQ(Form().size(), QSize(1280, 900));
    for (size_t i = 0; i < std::size(growing); ++i) {
        EXPECT_GT(growing[i]->width(), before[i].width()) << growing[i]->objectName().toStdString();
        EXPECT_GT(growing[i]->height(), before[i].height()) << growing[i]->objectName().toStdString();
    }
    // A request below the minimum is held at the minimum size, so the window returns to the size
    // it opened at.
    Form().resize(300, 200);
    EXPECT_EQ(Form().size(), minimum) << "never smaller than at the start";
}

// A picture of one-pixel black and white squares, so that any resampling shows.
QImage Checkerboard(QSize size) {
    // Format_RGB32 gives exact opaque colours. Odd x + y is white, so the top-left pixel is black
    // and neighbours alternate, and any average of neighbours comes out mid-grey.
    QImage board(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) board.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return board;
}

// The preview of a 100 x 100 area rendered on a device of 1 or 2 device pixels per logical pixel.
TEST(PreviewImage, ThePictureFitsWithItsProportionsAndIsDrawnAtDevicePixels) {
    // This test is outside the fixture, so it must make sure a QApplication exists before building
    // any widget.
    EnsureApplication();
    // Pure red never occurs in the black-and-white board, so any pixel still red was not painted
    // by the preview.
    const QRgb kUntouched = qRgb(255, 0, 0);
    // Worked case: a 200 x 100 picture fitted into 100 x 100 keeps its 2:1 shape and becomes 100 x
    // 50 logical pixels at y 25. At ratio 2 that is 200 x 100 device pixels at y 50, so each
    // picture pixel falls on exactly one device pixel.
    const struct {
        QSize picture;
        bool fit;
        qreal ratio;
        QRect drawn;   // in device pixels
        bool exact;    // each picture pixel on one device pixel
    } cases[] = {
        {{200, 100}, true, 2, {0, 50, 200, 100}, true},    // reduced to 100 x 50: its own pixels at ratio 2
        {{200, 100}, true, 1, {0, 25, 100, 50}, false},    // reduced by two on a plain screen
        {{30, 60}, true, 1, {25, 0, 50, 100}, false},      // a portrait picture enlarged: as tall, not as wide
        {{30, 60}, true, 2, {50, 0, 100, 200}, false},
        {{50, 30}, false, 2, {75, 85, 50, 30}, true},      // natural size: one device pixel each, centred
        {{50, 30}, false, 1, {25, 35, 50, 30}, true},
        {{300, 20}, false, 1, {0, 40, 100, 20}, true},    // larger than the area: its middle, cut
        {{5000, 50}, true, 1, {0, 50, 100, 1}, false},     // larger than any screen: reduced in two steps
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.picture.width()) + "x" + std::to_string(c.picture.height()) +
                                 (c.fit ? " fitted" : " natural") + " at " + std::to_string(int(c.ratio));
        TPreviewImage preview(nullptr);
        preview.resize(100, 100);
        const QImage board = Checkerboard(c.picture);
        preview.setPixmap(QPixmap::fromImage(board));
        preview.setScaledContents(c.fit);
        // The target is 100 x 100 logical pixels times the ratio, so at ratio 2 it holds 200 x 200
        // device pixels. A natural 50 x 30 picture then sits at (75, 85), centred in device
        // pixels.
        QImage shown(QSize(100, 100) * c.ratio, QImage::Format_RGB32);
        shown.setDevicePixelRatio(c.ratio);
        shown.fill(kUntouched);
        // With empty render flags neither the background nor children are painted, so only the
        // preview's own drawing replaces the red fill.
        preview.render(&shown, {}, {}, QWidget::RenderFlags());

        // Bounding box of every non-red pixel, grown one pixel at a time. A null QRect united with
        // the first pixel becomes that pixel.
        QRect drawn;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != kUntouched) drawn |= QRect(x, y, 1, 1);
        EXPECT_EQ(drawn, c.drawn) << what;
        if (c.exact) {
            // Where in the picture the shown part begins: zero when it all fits, half the excess
            // when it is cut. For example, 300 x 20 in a 100 x 100 area gives (100, 0), its
            // middle.
            const QPoint from((c.picture.width() - c.drawn.width()) / 2, (c.picture.height() - c.drawn.height()) / 2);
            bool same = true;
            for (int y = 0; y < c.drawn.height(); ++y)
                for (int x = 0; x < c.drawn.width(); ++x)
                    same = same && shown.pixel(c.drawn.x() + x, c.drawn.y() + y) == board.pixel(from.x() + x, from.y() + y);
            EXPECT_TRUE(same) << what << ": not the picture's own pixels";
        } else if (c.drawn.width() < c.picture.width()) {
            // When reduced, each device pixel covers several squares. Averaging black and white
            // gives a green near 128, whereas dropping pixels would give 0 or 255, so the drawn
            // centre must lie between 65 and 191.
            const int grey = qGreen(shown.pixel(c.drawn.center()));
            EXPECT_TRUE(grey > 64 && grey < 192) << what << ": reduced by averaging, " << grey;
        }
    }
}

TEST_F(Window, KeysInTheFileListShowTheFileTheyMoveTo) {
    const struct {
        const char* name;
        int width;
    } files[] = {{"a.bmp", 10}, {"b.bmp", 20}, {"c.bmp", 30}, {"d.bmp", 40}};
    // Each file has its own width, so the preview's width and Edit2 together reveal which file was
    // loaded.
    for (const auto& f : files) WriteGradient(In(f.name), f.width, 5);
    Open({});
    // The first row is made current before any key, so that Down moves to b.bmp.
    Form().FileListBox1->setCurrentRow(0);
    const struct {
        int key;
        const char* text;
        const char* shown;
    } steps[] = {
        {Qt::Key_Down, "", "b.bmp"}, {Qt::Key_End, "", "d.bmp"}, {Qt::Key_Up, "", "c.bmp"},
        {Qt::Key_Home, "", "a.bmp"}, {Qt::Key_C, "c", "c.bmp"},
    };
    // The steps run in order from a.bmp: Down goes to b, End to d, Up to c, Home to a, and the
    // letter c jumps to the item beginning with it.
    for (const auto& step : steps) {
        Press(Form().FileListBox1, step.key, step.text);
        ASSERT_TRUE(Form().FileListBox1->currentItem());
        EXPECT_EQ(Form().FileListBox1->currentItem()->text().toStdString(), step.shown);
        // Looks up the width written for the expected file, for example 30 for c.bmp, to compare
        // with the preview pixmap and with Edit2.
        const int width = std::find_if(std::begin(files), std::end(files), [&](const auto& f) {
                              return std::string(f.name) == step.shown;
                          })->width;
        EXPECT_EQ(Form().Image1->pixmap().width(), width) << step.shown;
        EXPECT_EQ(Form().Edit2->text().toStdString(), std::to_string(width)) << step.shown;
        // The file shown is the file "&Convertir" converts.
        ASSERT_EQ(Form().FileListBox1->selectedItems().size(), 1);
        EXPECT_EQ(Form().FileListBox1->selectedItems().front()->text().toStdString(), step.shown);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Window, AFolderTypedOrPastedAboveAFolderListOpensThere) {
    fs::create_directories(source + "/un");
    fs::create_directories(source + "/deux");
    WriteGradient(source + "/un/x.bmp", 4, 4);
    Open({});
    const struct {
        const char* what;
        std::string typed;
        std::string opened;   // empty: refused
    } cases[] = {
        {"a path", source + "/un", source + "/un"},
        {"relative to the folder shown", "deux", source + "/deux"},
        {"an address a file manager copies", "file://" + source + "/un", source + "/un"},
        {"spaces and a final separator", "  " + source + "/un/  ", source + "/un"},
        {"no such folder", source + "/trois", ""},
        {"a file", source + "/un/x.bmp", ""},
    };
    for (const auto& c : cases) {
        // Every case starts from the source folder, so that a relative name like deux resolves
        // against it and a refused entry leaves that folder shown.
        Form().DirectoryListBox1->SetDirectory(QString::fromStdString(source));
        Form().Edit4->setText(QString::fromStdString(c.typed));
        Press(Form().Edit4, Qt::Key_Return);
        const std::string expected = c.opened.empty() ? source : c.opened;
        EXPECT_EQ(Form().DirectoryListBox1->Directory().toStdString(), expected) << c.what;
        EXPECT_EQ(Form().FileListBox1->Directory().toStdString(), expected) << c.what << ": the file list follows";
        if (c.opened.empty())
            EXPECT_EQ(Form().StatusBar1->currentMessage().toStdString(), "Dossier introuvable : " + c.typed) << c.what;
        else
            EXPECT_EQ(Form().Edit4->text().toStdString(), c.opened) << c.what;
    }
    // Edit5 drives the second folder list in the same way, and the field also follows when that
    // list is changed directly.
    Form().Edit5->setText(QString::fromStdString(source + "/deux"));
    Press(Form().Edit5, Qt::Key_Return);
    EXPECT_EQ(Form().DirectoryListBox2->Directory().toStdString(), source + "/deux");
    Form().DirectoryListBox2->SetDirectory(QString::fromStdString(destination));
    EXPECT_EQ(Form().Edit5->text().toStdString(), destination) << "the field shows the list's folder";
}

TEST_F(Window, TheImageFilterListsWhatARegisteredReaderTakes) {
    // Each file holds a single zero byte, so only its name can decide. The list must keep the six
    // image extensions whatever their case, and leave out apt.log, g.txt and sans.
    for (const char* name : {"a.bmp", "b.SGI", "c.rgb", "d.bw", "e.png", "f.ico", "apt.log", "sans", "g.txt"})
        vermaline::test::WriteFile(In(name), {0});
    // A PNG file without an extension is read by its content: it is an image too.
    ASSERT_EQ(vermaline::test::Run("convert -size 3x2 xc:red png:" + In("photo")), 0);
    Open({});
    TFilterComboBox* filter = Form().FilterComboBox1;
    // Entry 0 covers everything. Entries from index 1 carry their semicolon-separated masks in
    // their item data.
    ASSERT_EQ(filter->itemText(0), "Toutes les images");
    EXPECT_EQ(Entries(Form().FileListBox1), QStringList({"a.bmp", "b.SGI", "c.rgb", "d.bw", "e.png", "f.ico", "photo"}));
    const int sgi = filter->findText("Images SGI");
    ASSERT_GE(sgi, 0);
    // Choosing the SGI entry must narrow the list to the .SGI, .rgb and .bw files.
    filter->setCurrentIndex(sgi);
    EXPECT_EQ(Entries(Form().FileListBox1), QStringList({"b.SGI", "c.rgb", "d.bw"}));

    // Every registered extension has the entry of its family, and no entry names an extension
    // that nothing reads.
    QStringList families;
    for (int i = 1; i < filter->count(); ++i) families << filter->itemData(i).toString().split(';');
    QStringList registered;
    // Builds a *.ext mask from each registered format's extension. The two loops below then check,
    // in both directions, that the families and the registered formats hold the same masks.
    for (const TFileFormat& format : TPicture::FileFormats()) registered << "*." + QString::fromStdString(format.Extension);
    for (const QString& mask : registered) EXPECT_TRUE(families.contains(mask)) << mask.toStdString();
    for (const QString& mask : families) EXPECT_TRUE(registered.contains(mask)) << mask.toStdString();
}

TEST_F(Window, FoldersAndFilesChangedOnDiskAppearOrVanish) {
    WriteGradient(In("a.bmp"), 4, 4);
    fs::create_directories(source + "/sous/dossier");
    Open({"a.bmp"});
    // A lambda, so that each poll re-reads the list's current contents.
    const auto folders = [&] { return Entries(Form().DirectoryListBox1); };

    fs::create_directories(source + "/nouveau");
    // The list learns of disk changes only through the kernel's notifications, hence a wait
    // instead of an immediate check.
    EXPECT_TRUE(WaitUntil([&] { return folders().contains("nouveau"); })) << "a new folder appears";
    WriteGradient(In("b.bmp"), 4, 4);
    EXPECT_TRUE(WaitUntil([&] { return Entries(Form().FileListBox1).contains("b.bmp"); })) << "a new file appears";
    // Refilling the file list must keep a.bmp as the single selected file.
    ASSERT_EQ(Form().FileListBox1->selectedItems().size(), 1);
    EXPECT_EQ(Form().FileListBox1->selectedItems().front()->text(), "a.bmp") << "the selection stays";
    fs::remove(source + "/nouveau");
    EXPECT_TRUE(WaitUntil([&] { return !folders().contains("nouveau"); })) << "a removed folder vanishes";

    // A folder two levels down is shown and then its parent removed. Both lists must move up to
    // source, the nearest folder still on disk.
    Form().DirectoryListBox1->SetDirectory(QString::fromStdString(source + "/sous/dossier"));
    fs::remove_all(source + "/sous");
    EXPECT_TRUE(WaitUntil([&] { return Form().DirectoryListBox1->Directory().toStdString() == source; }))
        << "the shown folder removed: the nearest folder left";
    EXPECT_EQ(Form().FileListBox1->Directory().toStdString(), source);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Window, WithFixeClickingAFileKeepsTheTypedSize) {
    WriteGradient(In("a.bmp"), 101, 75);
    WriteGradient(In("b.bmp"), 40, 30);
    Open({"b.bmp"});
    // Makes the row current without changing the selection, then emits itemClicked as a mouse
    // click would.
    const auto click = [&](int row) {
        Form().FileListBox1->setCurrentRow(row, QItemSelectionModel::NoUpdate);
        emit Form().FileListBox1->itemClicked(Form().FileListBox1->item(row));
    };
    click(0);
    // 101 is a.bmp's width, shown while the size choice is still the one the window opened with.
    EXPECT_EQ(Form().Edit2->text(), "101") << "\"Identique\": the fields show the picture's size";
    // With RadioButton3 on, the typed 300 x 200 must survive a click on b.bmp (40 x 30), and the
    // conversion must resize b.bmp to it.
    Form().RadioButton3->click();
    Form().Edit2->setText("300");
    Form().Edit3->setText("200");
    click(1);
    EXPECT_EQ(Form().Edit2->text(), "300");
    EXPECT_EQ(Form().Edit3->text(), "200");
    Convert();
    ASSERT_TRUE(errors.empty()) << errors.front();
    const auto image = vermaline::test::PillowDecode(Out("b.bmp"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 300);
    EXPECT_EQ(image->height, 200);
    // Back on RadioButton2, a click shows the clicked file's own size again: 40 x 30.
    Form().RadioButton2->click();
    click(1);
    EXPECT_EQ(Form().Edit2->text(), "40");
    EXPECT_EQ(Form().Edit3->text(), "30");
}

// Today's batch gave every metafile the size of the file clicked last, which squashed portraits.
TEST_F(Window, EachMetafileTakesItsOwnPicturesSizeUnlessOneIsTyped) {
    WriteGradient(In("haute.bmp"), 30, 60);
    WriteGradient(In("large.bmp"), 80, 40);
    Open({"haute.bmp", "large.bmp"});
    // Double-clicking large.bmp makes it the file clicked last. Its 80 x 40 size must not carry
    // over to haute.bmp.
    Form().FileListBox1->setCurrentRow(1, QItemSelectionModel::NoUpdate);
    Form().FileListBox1DblClick();
    // Output format index 3 writes the .emf files that are read back below.
    Form().FilterComboBox2->setCurrentIndex(3);
    // Empty fields keep each picture's own size, and both fields typed give every file that size.
    // A width with a blank height (64 and a space) keeps each picture's own height: 64 x 60 and 64
    // x 40.
    const struct {
        const char* width;
        const char* height;
        QSize haute, large;
    } cases[] = {
        {"", "", {30, 60}, {80, 40}},
        {"500", "100", {500, 100}, {500, 100}},
        {"64", " ", {64, 60}, {64, 40}},
    };
    for (const auto& c : cases) {
        // Arranges for Form4's width and height fields to be filled, and the dialog answered with
        // 1, during the Convert that follows.
        AnswerDialog(forms.Form4, 1, [&] {
            forms.Form4->Edit1->setText(c.width);
            forms.Form4->Edit2->setText(c.height);
        });
        Convert();
        ASSERT_TRUE(errors.empty()) << errors.front();
        for (const auto& [name, size] : {std::pair{"haute.emf", c.haute}, std::pair{"large.emf", c.large}}) {
            // Each written metafile is loaded back, so the sizes compared are the ones actually
            // stored in the files.
            TMetafile metafile;
            metafile.LoadFromFile(Out(name));
            EXPECT_EQ(QSize(metafile.Width(), metafile.Height()), size) << name << " typed '" << c.width << "' x '" << c.height << "'";
        }
    }
}

} // namespace
} // namespace vermaline::gui::test
