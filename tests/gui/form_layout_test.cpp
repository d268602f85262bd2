// The windows as they are at start-up: captions, items, texts, hints, sizes and states.
#include <cstdlib>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QPixmap>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>

#include "app/gui/filter_combo_box.h"
#include "app/gui/form2.h"
#include "app/gui/form3.h"
#include "app/gui/form4.h"
#include "app/gui/form5.h"
#include "app/gui/radio_group.h"
#include "app/gui/registered_images.h"
#include "app/gui/up_down.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/oracle.h"

// fontconfig keeps its caches until the process ends; LeakSanitizer is told not to report them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace vermaline::gui::test {
namespace {

// Adds nothing to GuiTest; the tests below reach the main window through Form(), the dialogs
// through forms, and check the start-up state before anything else changes it.
class Layout : public GuiTest {};

// Returns the caption a user reads: a button's text, a group's title, a label's text or an edit's
// contents. Any other widget (list, combo box, progress bar, status bar) gives an empty string,
// which is why those rows expect "". ExpectNoOverlap also uses it to name a widget in a failure
// message.
QString TextOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

// Covers the main window's captions, hints, tooltips, initial checks and ranges in one pass,
// straight after start-up.
TEST_F(Layout, MainWindowControls) {
    TForm1& f = Form();
    EXPECT_EQ(f.windowTitle(), "Vermaline 2.1");
    // The original 518 x 440, grown only where the font in use needs more room.
    EXPECT_GE(f.width(), 518);
    EXPECT_GE(f.height(), 440);
    EXPECT_EQ(QApplication::applicationName(), "test_gui") << "(the program sets \"Vermaline\")";
    // A null hint means the widget has no "Hint" property, so the test expects an empty string. A
    // row with tooltip true must have a non-null hint, because the tooltip is compared with r.hint
    // as a C string.
    struct Row {
        const char* name;
        const char* text;
        const char* hint;
        bool tooltip;
    } rows[] = {
        {"GroupBox1", "Images sources", nullptr, false},
        {"DirectoryListBox1", "", "Emplacement des images sources", true},
        {"FileListBox1", "", "Fichiers sources", false},
        {"Image1", "", "Image en cours", false},
        {"CheckBox1", "Échelle", "Redimensionne l'image", false},
        {"CheckBox2", "Visualiser", "Visualise pendant la conversion", false},
        {"CheckBox3", "Effacer", "Efface les images après conversion", false},
        {"BitBtn2", "&Convertir", "Convertit les images sélectionnées", true},
        {"ProgressBar1", "", "Indique la progression de la conversion", true},
        {"BitBtn1", "&Fermer", "Ferme l'application", true},
        {"GroupBox2", "Images de destination", nullptr, false},
        {"DirectoryListBox2", "", "Emplacement des images cibles", true},
        {"GroupBox3", "Taille", nullptr, false},
        {"RadioButton1", "Identique", "Garde la taille originale de l'image", true},
        {"RadioButton2", "Proportionnelle", "Modifie proportionnellement la taille de l'image", true},
        {"RadioButton3", "Fixe", "Fixe les dimensions de l'image", true},
        {"Edit1", "100", nullptr, false},
        {"Label1", "%", nullptr, false},
        {"Edit2", "", "Largeur", false},
        {"Label2", "x", nullptr, false},
        {"Edit3", "", "Hauteur", false},
        {"Label3", "Format :", nullptr, false},
        {"FilterComboBox2", "", "Définit le format cible", true},
        {"RadioGroup1", "Couleurs", nullptr, false},
        {"StatusBar1", "", nullptr, false},
        {"DriveComboBox1", "", nullptr, false},
        {"DriveComboBox2", "", nullptr, false},
        {"FilterComboBox1", "", nullptr, false},
    };
    for (const Row& r : rows) {
        // findChild searches the whole tree by object name, so widgets nested inside the group
        // boxes are found too. The ASSERT stops the test on the first missing name instead of
        // dereferencing null.
        auto* w = f.findChild<QWidget*>(r.name);
        ASSERT_TRUE(w) << r.name;
        EXPECT_EQ(TextOf(w).toStdString(), r.text) << r.name;
        // A widget without a "Hint" property returns an invalid QVariant, whose toString() is
        // empty; that matches the nullptr rows.
        EXPECT_EQ(w->property("Hint").toString().toStdString(), r.hint ? r.hint : "") << r.name;
        EXPECT_EQ(w->toolTip().toStdString(), r.tooltip ? r.hint : "") << r.name;
    }
    EXPECT_TRUE(f.RadioButton1->isChecked());
    // The three fields start disabled because "Identique" is checked; SizeButtonsEnableTheirFields
    // covers how the other buttons enable them.
    for (QLineEdit* e : {f.Edit1, f.Edit2, f.Edit3}) EXPECT_FALSE(e->isEnabled());
    EXPECT_TRUE(f.CheckBox1->isChecked());
    EXPECT_FALSE(f.CheckBox2->isChecked());
    EXPECT_FALSE(f.CheckBox3->isChecked());
    EXPECT_EQ(f.ProgressBar1->minimum(), 0);
    // The bar runs from 0 to 1000, not 0 to 100. The batch tests rely on this scale: 250 is a
    // quarter of a four-file batch, and 1000 means finished.
    EXPECT_EQ(f.ProgressBar1->maximum(), 1000);
    EXPECT_EQ(f.ProgressBar1->value(), 0);
    // The preview takes what the layout gives it, 169 x 169 at least.
    EXPECT_GE(f.Image1->width(), 169);
    EXPECT_GE(f.Image1->height(), 169);
    // Extended selection lets shift and ctrl pick several files, which is how a batch gets more
    // than one input.
    EXPECT_EQ(f.FileListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(f.RadioGroup1->ItemIndex(), 0);
    QStringList colours;
    for (int i = 0; i < f.RadioGroup1->Count(); ++i) colours << f.RadioGroup1->Item(i)->text();
    EXPECT_EQ(colours, QStringList({"Identiques", "Monochrome", "16 couleurs", "256 couleurs", "Vraies couleurs"}));
    // "Palette :" sits in the "Couleurs" group, "optimisée" first and chosen.
    EXPECT_TRUE(f.RadioGroup1->isAncestorOf(f.ComboBox2));
    EXPECT_EQ(f.findChild<QLabel*>("Label5")->text(), "Palette :");
    EXPECT_EQ(f.ComboBox2->currentIndex(), 0);
    EXPECT_EQ(f.ComboBox2->count(), 2);
    EXPECT_EQ(f.ComboBox2->itemText(0), "optimisée");
    EXPECT_EQ(f.ComboBox2->itemText(1), "fixe");
}

// Each filter string alternates caption and mask, separated by '|'. The first mask is whatever
// RegisteredImagesMask() returns, spliced in verbatim.
TEST_F(Layout, FilterTextsVerbatim) {
    // "Toutes les images" names every registered extension, then comes one entry per family.
    EXPECT_EQ(Form().FilterComboBox1->property("Filter").toString().toStdString(),
              "Toutes les images|" + RegisteredImagesMask().toStdString() +
                  "|Images Bitmap|*.bmp;*.dib;*.rle|Images JPEG|*.jpg;*.jpeg;*.jpe;*.jfif|Images "
                  "Compuserve|*.gif|Images ZSoft|*.pcx;*.pcc;*.scr|Métafichiers Windows|*.wmf;*.emf|Images TIFF|*.tif;"
                  "*.tiff;*.fax|Images TrueVision|*.tga;*.vst;*.icb;*.vda;*.win|Kodak Photo-CD|*.pcd|Images Portable "
                  "Pixmap|*.ppm;*.pgm;*.pbm|Images Photoshop|*.psd;*.pdd|Images Paint Shop Pro|*.psp|Images PNG|*.png|"
                  "Images SGI|*.sgi;*.rgb;*.rgba;*.bw|Icônes Windows|*.ico|Images PostScript encapsulé|*.eps|"
                  "Images Alias/Wavefront|*.rla;*.rpf|Images Autodesk|*.cel;*.pic|Images Dr. Halo|*.cut");
    // The combined mask must start with the bitmap extensions.
    EXPECT_TRUE(RegisteredImagesMask().startsWith("*.bmp;"));
    EXPECT_EQ(Form().FilterComboBox2->property("Filter").toString().toStdString(),
              "Image Bitmap|*.bmp|Image JPEG|*.jpg|Métafichier Windows|*.wmf|Métafichier amélioré|*.emf|Image "
              "GIF|*.gif|Image TIFF|*.tif|Image TrueVision|*.tga|Image PNG|*.png");
    EXPECT_EQ(Form().FilterComboBox1->currentIndex(), 0);
    EXPECT_EQ(Form().FilterComboBox2->currentIndex(), 0);
    // Eight entries, one per caption/mask pair in the destination filter; the last pair, PNG, must
    // be index 7.
    EXPECT_EQ(Form().FilterComboBox2->count(), 8);
    EXPECT_EQ(Form().FilterComboBox2->itemText(7), "Image PNG");
}

// The files hold a single zero byte: the list goes by extension, not content. "B.BMP" and "d.Dib"
// show that the match ignores case, and "sans" has no extension at all.
TEST_F(Layout, TheFilterSetsTheFileListMaskInAnyCase) {
    for (const char* name : {"a.bmp", "B.BMP", "c.jpg", "d.Dib", "sans"}) vermaline::test::WriteFile(In(name), {0});
    Open({});
    QStringList all;
    for (int i = 0; i < Form().FileListBox1->count(); ++i) all << Form().FileListBox1->item(i)->text();
    EXPECT_EQ(all, QStringList({"a.bmp", "B.BMP", "c.jpg", "d.Dib"})) << "no reader takes \"sans\"";
    // Index 1 is "Images Bitmap" (*.bmp;*.dib;*.rle), so only c.jpg drops out; the order of the
    // remaining entries is kept.
    Form().FilterComboBox1->setCurrentIndex(1);   // "Images Bitmap"
    QStringList bitmaps;
    for (int i = 0; i < Form().FileListBox1->count(); ++i) bitmaps << Form().FileListBox1->item(i)->text();
    EXPECT_EQ(bitmaps, QStringList({"a.bmp", "B.BMP", "d.Dib"}));
}

// Each size button enables only its own fields: "Proportionnelle" enables the percent field,
// "Fixe" enables width and height, and "Identique" disables all three.
TEST_F(Layout, SizeButtonsEnableTheirFields) {
    TForm1& f = Form();
    f.RadioButton2->click();
    EXPECT_TRUE(f.Edit1->isEnabled());
    EXPECT_FALSE(f.Edit2->isEnabled());
    f.RadioButton3->click();
    EXPECT_FALSE(f.Edit1->isEnabled());
    EXPECT_TRUE(f.Edit2->isEnabled());
    EXPECT_TRUE(f.Edit3->isEnabled());
    f.RadioButton1->click();
    for (QLineEdit* e : {f.Edit1, f.Edit2, f.Edit3}) EXPECT_FALSE(e->isEnabled());
}

// FileListBox1DblClick previews the current row and copies the picture's size into the width and
// height fields. Pixel (100, 74) is the bottom-right corner of the 101 x 75 gradient.
TEST_F(Layout, ClickingAFilePreviewsItAndFillsWidthAndHeight) {
    WriteGradient(In("a.bmp"), 101, 75);
    vermaline::test::WriteFile(In("b.bmp"), {'B', 'M'});
    Open({});
    Form().FileListBox1->setCurrentRow(0);
    Form().FileListBox1DblClick();
    EXPECT_EQ(Form().Edit2->text(), "101");
    EXPECT_EQ(Form().Edit3->text(), "75");
    ASSERT_FALSE(Form().Image1->pixmap().isNull());
    EXPECT_EQ(Form().Image1->pixmap().size(), QSize(101, 75));
    EXPECT_EQ(Form().Image1->pixmap().toImage().pixel(100, 74), qRgb(255, 255, 90));
    // "Échelle" starts checked, so the preview is scaled; one click clears it.
    EXPECT_TRUE(Form().Image1->hasScaledContents());
    Form().CheckBox1->click();
    EXPECT_FALSE(Form().Image1->hasScaledContents()) << "\"Échelle\" switches the preview only";

    // b.bmp is only the two bytes "BM", too short to be a bitmap. The failure goes to the preview
    // label, not to a modal box, and the fields keep 101 from the last good file.
    Form().FileListBox1->setCurrentRow(1);
    Form().FileListBox1DblClick();
    EXPECT_TRUE(errors.empty()) << "no box: it would swallow the next click";
    EXPECT_EQ(Form().Image1->text(), "b.bmp : Image bitmap incorrecte");
    EXPECT_EQ(Form().Edit2->text(), "101");
}

// A JPEG whose data stops early opens (its header is whole) but fails when decoded for the
// preview; "Échelle" decodes it again. Each error shows in the preview area, none ends the
// program, and the window goes on working.
TEST_F(Layout, AnErrorInAHandlerIsShownAndTheWindowStaysUsable) {
    // ImageMagick writes the JPEG; the fixed seed makes the plasma the same on every run.
    vermaline::test::Run("convert -seed 1 -size 64x48 plasma: -quality 90 " + In("coupe.jpg"));
    std::vector<uint8_t> bytes = vermaline::test::ReadFile(In("coupe.jpg"));
    // Halving the byte count keeps the header, so the file still opens, but cuts the compressed
    // data, so decoding fails.
    bytes.resize(bytes.size() / 2);
    vermaline::test::WriteFile(In("coupe.jpg"), bytes);
    WriteGradient(In("d.bmp"), 10, 8);
    Open({});
    Form().FileListBox1->setCurrentRow(0);
    emit Form().FileListBox1->itemClicked(Form().FileListBox1->item(0));
    const std::string decoding = Form().Image1->text().toStdString();
    // rfind(prefix, 0) == 0 tests that the text starts with the prefix; the reader's own message
    // follows it.
    ASSERT_EQ(decoding.rfind("coupe.jpg : ", 0), 0u) << "the preview could not decode the file: " << decoding;
    // Clearing the label first proves that the "Échelle" click decoded the file again and wrote
    // the message anew, rather than leaving the old text in place.
    Form().Image1->clear();
    Form().CheckBox1->click();
    EXPECT_EQ(Form().Image1->text().toStdString(), decoding);
    EXPECT_TRUE(errors.empty());
    // The click turned "Échelle" off even though the decode failed, so the option's state does not
    // depend on the file.
    EXPECT_FALSE(Form().Image1->hasScaledContents());

    // A good file after the failures: its width reaches the field and a second click raises
    // nothing, so the window still works.
    errors.clear();
    Form().FileListBox1->setCurrentRow(1);
    emit Form().FileListBox1->itemClicked(Form().FileListBox1->item(1));
    Form().CheckBox1->click();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Form().Edit2->text(), "10");
}

// Checks each option dialog's title, minimum size, defaults and the controls that drive one
// another.
TEST_F(Layout, OptionDialogs) {
    TForm2& j = *forms.Form2;
    EXPECT_EQ(j.windowTitle(), "Options JPEG");
    EXPECT_GE(j.width(), 295);
    EXPECT_GE(j.height(), 198);
    EXPECT_EQ(j.RadioGroup1->title(), "Format de pixel");
    EXPECT_EQ(j.RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(j.RadioGroup2->title(), "Performance");
    EXPECT_EQ(j.Edit1->text(), "1");
    EXPECT_EQ(j.ScrollBar1->minimum(), 1);
    EXPECT_EQ(j.ScrollBar1->maximum(), 100);
    EXPECT_EQ(j.Edit1->property("Hint").toString(), "Compression (1=qualité, 100=faible taille)");
    EXPECT_TRUE(j.Edit1->toolTip().isEmpty()) << "the dialogs show no hints";
    // The scroll bar writes its value into Edit1 at both ends of its 1..100 range.
    j.ScrollBar1->setValue(100);
    EXPECT_EQ(j.Edit1->text(), "100");
    j.ScrollBar1->setValue(1);
    EXPECT_EQ(j.Edit1->text(), "1");

    TForm3& g = *forms.Form3;
    EXPECT_EQ(g.windowTitle(), "Options GIF");
    EXPECT_GE(g.width(), 369);
    EXPECT_GE(g.height(), 216);
    EXPECT_FALSE(g.RadioGroup4->isEnabled());
    EXPECT_EQ(g.RadioGroup4->ItemIndex(), 2);
    EXPECT_EQ(g.RadioGroup3->Count(), 7);
    EXPECT_EQ(g.RadioGroup3->Item(5)->text(), "Stevenson-Arce");
    EXPECT_EQ(g.RadioGroup5->title(), "Palette optimisée");
    EXPECT_EQ(g.RadioGroup5->Item(0)->text(), "Octree (rapide)");
    EXPECT_EQ(g.RadioGroup5->Item(1)->text(), "Meilleure");
    EXPECT_EQ(g.Quantizer(), TQuantizer::qtOctree);
    EXPECT_EQ(g.Edit1->text(), "0");
    // Two steps up from 254 stop at 255: the up-down clamps at its top instead of wrapping to 0.
    g.Edit1->setText("254");
    g.UpDown1->Step(1);
    g.UpDown1->Step(1);
    EXPECT_EQ(g.Edit1->text(), "255") << "no wrap-around";
    // Options().Color returns the text as typed, with no range check; only the up-down clamps.
    g.Edit1->setText("300");
    EXPECT_EQ(g.Options().Color, "300") << "typing is not limited";

    TForm4& m = *forms.Form4;
    EXPECT_EQ(m.windowTitle(), "Propriétés du métafichier");
    EXPECT_GE(m.width(), 190);
    EXPECT_GE(m.height(), 222);
    for (QLineEdit* e : {m.Edit1, m.Edit2}) {
        EXPECT_EQ(e->text(), "") << "each file's own size";
        EXPECT_EQ(e->placeholderText(), "de l'image");
    }
    EXPECT_EQ(m.Edit3->text(), "Q.Z.M.");
    EXPECT_EQ(m.Edit4->text(), "Fichier généré par QZM");
    TForm5& p = *forms.Form5;
    EXPECT_EQ(p.windowTitle(), "Options PNG");
    EXPECT_EQ(p.findChild<QGroupBox*>("GroupBox1")->title(), "Compression");
    EXPECT_EQ(p.SpinEdit1->minimum(), 0);
    EXPECT_EQ(p.SpinEdit1->maximum(), 9);
    EXPECT_EQ(p.SpinEdit1->value(), 6);
    EXPECT_EQ(p.SpinEdit1->property("Hint").toString(), "Compression (0=aucune, 9=faible taille)");
    // QSpinBox clamps 12 to its maximum of 9, so Options().Level never exceeds 9.
    p.SpinEdit1->setValue(12);
    EXPECT_EQ(p.Options().Level, 9) << "no level beyond zlib's";
    // Every dialog has BitBtn1 as its default button, so Enter confirms, and also a BitBtn2.
    for (QDialog* d : std::initializer_list<QDialog*>{&j, &g, &m, &p}) {
        auto* ok = d->findChild<QPushButton*>("BitBtn1");
        ASSERT_TRUE(ok);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_TRUE(d->findChild<QPushButton*>("BitBtn2"));
    }
}

// The controls of one parent (the window, a dialog or a group) that the user sees: Qt's own parts
// of a list, a combo box or a status bar are left to Qt.
std::vector<QWidget*> Controls(QWidget* parent) {
    // Only direct children are taken, so each level is checked on its own and ExpectNoOverlap
    // recurses into groups. Widgets hidden relative to the parent, and Qt's internal "qt_"
    // children, are skipped.
    std::vector<QWidget*> controls;
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QListWidget*>(w) || qobject_cast<QGroupBox*>(w) ||
                             qobject_cast<QProgressBar*>(w) || qobject_cast<QStatusBar*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QScrollBar*>(w) ||
                             dynamic_cast<TUpDown*>(w);
        if (control && w->isVisibleTo(parent) && !w->objectName().startsWith("qt_")) controls.push_back(w);
    }
    return controls;
}

// Sibling controls do not overlap, each lies inside its parent (inside a group's frame, below
// its title), and each caption has the room it needs.
void ExpectNoOverlap(QWidget* parent, const std::string& where) {
    // Every control of one parent is checked against the parent's inner area and against each
    // sibling. The check descends into each group found.
    const std::vector<QWidget*> controls = Controls(parent);
    QRect inside = parent->rect();
    // A group's usable area drops 1 px of frame on the left, right and bottom, and the title's
    // font height at the top; for example, a 14 px font height moves the top edge down by 14.
    if (auto* group = qobject_cast<QGroupBox*>(parent))
        inside = inside.adjusted(1, group->fontMetrics().height(), -1, -1);
    const auto name = [](QWidget* w) { return (w->objectName() + " " + TextOf(w)).toStdString(); };
    // j starts at i + 1, so each pair of siblings is compared exactly once.
    for (size_t i = 0; i < controls.size(); ++i) {
        QWidget* a = controls[i];
        EXPECT_TRUE(inside.contains(a->geometry())) << where << ": " << name(a) << " leaves its parent";
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(a->geometry().intersects(controls[j]->geometry()))
                << where << ": " << name(a) << " overlaps " << name(controls[j]);
        if (qobject_cast<QAbstractButton*>(a) || qobject_cast<QLabel*>(a)) {
            // Image1 is a preview label whose width hint follows the picture it shows, not a
            // caption it must fit, so only its height is checked.
            if (a->objectName() != "Image1") {
                EXPECT_GE(a->width(), a->sizeHint().width()) << where << ": " << name(a) << " is cut";
            }
            // Height uses minimumSizeHint, the least a caption needs, so a layout may shrink a
            // control's height down to that but no further.
            EXPECT_GE(a->height(), a->minimumSizeHint().height()) << where << ": " << name(a) << " is cut";
        }
        if (qobject_cast<QGroupBox*>(a)) ExpectNoOverlap(a, where);
    }
}

// Showing the window and processing events lets the layout run before any geometry is read.
TEST_F(Layout, NoControlOverlapsAnotherAtTheFontInUse) {
    Form().show();
    QApplication::processEvents();
    ExpectNoOverlap(&Form(), Form().font().family().toStdString() + " " + std::to_string(Form().font().pixelSize()));
    // A larger font (a desktop's) is measured too: the window grows to hold it.
    const QSize before = Form().size();
    QFont larger = Form().font();
    // Setting a 16 px font must make the window taller, and the new layout must still pass the
    // same overlap and cut checks.
    larger.setPixelSize(16);
    Form().setFont(larger);
    QApplication::processEvents();
    EXPECT_GT(Form().height(), before.height());
    ExpectNoOverlap(&Form(), larger.family().toStdString() + " 16");
}

// Each dialog is laid out from its font: no caption is cut (its radio items, its title beside the
// window manager's icon and buttons) and no control lies over another (a label under a spin box),
// at the dialogs' own font and at a desktop's larger one.
TEST_F(Layout, NoDialogCutsACaptionAtTheFontInUse) {
    // Each dialog is checked at 11 px and at 16 px; the font is set before show() so the layout is
    // built at that size.
    for (QDialog* d : std::initializer_list<QDialog*>{forms.Form2, forms.Form3, forms.Form4, forms.Form5}) {
        for (int pixels : {11, 16}) {
            QFont font = d->font();
            font.setPixelSize(pixels);
            d->setFont(font);
            d->show();
            QApplication::processEvents();
            const std::string where = d->windowTitle().toStdString() + " at " + std::to_string(pixels) + " px";
            ExpectNoOverlap(d, where);
            QFont titleFont = QApplication::font();
            titleFont.setBold(true);
            const QFontMetrics title(titleFont);
            // The title needs its bold width plus three title heights for the window manager's
            // icon and buttons; for example, a 15 px title height adds 45 px.
            EXPECT_GE(d->width(), title.horizontalAdvance(d->windowTitle()) + 3 * title.height())
                << where << ": the title is cut";
            // Hiding the dialog means the next font size starts from a hidden dialog, as the first
            // size did.
            d->hide();
        }
    }
}

// The window's frame centre must lie within 1 px of the screen's available centre; the 1 px allows
// for rounding when a size is odd.
TEST_F(Layout, TheWindowIsCentredOnTheScreen) {
    Form().show();
    QApplication::processEvents();
    const QRect screen = Form().screen()->availableGeometry();
    const QPoint offset = Form().frameGeometry().center() - screen.center();
    EXPECT_LE(std::abs(offset.x()), 1);
    EXPECT_LE(std::abs(offset.y()), 1);
}

// Renders the window as the README shows it; VERMALINE_SCREENSHOT=file.png keeps the picture.
TEST_F(Layout, Screenshot) {
    // Without VERMALINE_SCREENSHOT, the picture goes to a temporary folder and only the save is
    // tested.
    const char* kept = std::getenv("VERMALINE_SCREENSHOT");
    const std::string target = kept ? std::string(kept) : vermaline::test::TempDir() + "/window.png";
    Form().DirectoryListBox1->SetDirectory(VERMALINE_SOURCE_DIR "/samples");
    // Row 2 is previewed, and rows 0 and 2 are selected, so the picture shows a multiple
    // selection.
    Form().FileListBox1->setCurrentRow(2);
    Form().FileListBox1DblClick();
    Form().FileListBox1->item(0)->setSelected(true);
    Form().FileListBox1->item(2)->setSelected(true);
    Form().StatusBar1->showMessage("Conversion terminée");
    Form().ProgressBar1->setValue(1000);
    Form().show();
    QApplication::processEvents();
    // On a real display (xvfb-run with QT_QPA_PLATFORM=xcb) the picture is what the X server
    // shows once the window is painted; offscreen, the window renders itself.
    QPixmap picture;
    // Under xcb, 50 rounds of 10 ms give the X server time to paint before its pixels are grabbed;
    // offscreen, grab() renders the widget directly.
    if (QGuiApplication::platformName() == "xcb") {
        for (int i = 0; i < 50; ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
        picture = Form().screen()->grabWindow(Form().winId());
    } else {
        picture = Form().grab();
    }
    // The picture must be the window's client area, the same size as the widget and without the
    // frame.
    EXPECT_EQ(picture.size(), Form().size());
    ASSERT_TRUE(picture.save(QString::fromStdString(target)));
    EXPECT_FALSE(QImage(QString::fromStdString(target)).isNull());
}

} // namespace
} // namespace vermaline::gui::test
