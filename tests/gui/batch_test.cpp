// The batch behind "&Convertir", driven through the window as a user drives it.
#include <algorithm>
#include <filesystem>
#include <mutex>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "app/gui/filter_combo_box.h"
#include "app/gui/form2.h"
#include "app/gui/form3.h"
#include "app/gui/form4.h"
#include "app/gui/radio_group.h"
#include "platform/system/file_names.h"
#include "readers/metafile/metafile.h"
#include "tests/gui/gui_fixture.h"

namespace vermaline::gui::test {
namespace {

using vermaline::test::PillowDecode;

class Batch : public GuiTest {
protected:
    void ThreeOfFour() {
        WriteGradient(In("a.bmp"), 101, 75);
        WriteGradient(In("b.bmp"), 40, 30);
        WriteGradient(In("c.bmp"), 64, 64);
        WriteGradient(In("d.bmp"), 9, 9);
        Open({"a.bmp", "b.bmp", "c.bmp"});
    }
};

TEST_F(Batch, ConvertsTheThreeSelectedFilesToEveryFormatWithAWriter) {
    ThreeOfFour();
    // Clicking a file fills "Largeur" and "Hauteur"; each metafile still takes its own size.
    Form().FileListBox1->setCurrentRow(0);
    Form().FileListBox1DblClick();
    Form().FileListBox1->item(0)->setSelected(true);
    ASSERT_EQ(Form().Edit2->text(), "101");
    ASSERT_EQ(Form().Edit3->text(), "75");

    const struct {
        int index;
        const char* extension;
    } formats[] = {{0, ".bmp"}, {1, ".jpg"}, {2, ".wmf"}, {3, ".emf"}, {5, ".tif"}};
    for (const auto& f : formats) {
        Form().FilterComboBox2->setCurrentIndex(f.index);
        if (f.index == 1) AnswerDialog(forms.Form2, 1);
        if (f.index == 2 || f.index == 3) AnswerDialog(forms.Form4, 1);
        Convert();
        ASSERT_TRUE(errors.empty()) << errors.front();
        const struct {
            const char* base;
            int width, height;
        } files[] = {{"a", 101, 75}, {"b", 40, 30}, {"c", 64, 64}};
        for (const auto& file : files) {
            const std::string path = Out(std::string(file.base) + f.extension);
            ASSERT_TRUE(FileExists(path)) << path;
            if (f.index == 2 || f.index == 3) {
                TMetafile metafile;
                metafile.LoadFromFile(path);
                EXPECT_EQ(metafile.Width(), file.width) << "its own picture's width";
                EXPECT_EQ(metafile.Height(), file.height) << "its own picture's height";
                EXPECT_EQ(metafile.Enhanced(), f.index == 3);
            } else {
                const auto image = PillowDecode(path);
                ASSERT_TRUE(image) << path;
                EXPECT_EQ(image->width, file.width) << path;
                EXPECT_EQ(image->height, file.height) << path;
            }
        }
        EXPECT_FALSE(FileExists(Out(std::string("d") + f.extension))) << "not selected";
    }
}

TEST_F(Batch, ShowsTheStatusTextsInOrder) {
    WriteGradient(In("a.bmp"), 4, 4);
    WriteGradient(In("b.bmp"), 4, 4);
    Open({"a.bmp", "b.bmp"});
    Form().CheckBox3->setChecked(true);
    Form().FilterComboBox2->setCurrentIndex(5);
    std::vector<bool> busy;
    QObject::connect(Form().StatusBar1, &QStatusBar::messageChanged, [&] {
        busy.push_back(Form().cursor().shape() == Qt::BusyCursor && Form().BitBtn2->text() == "&Arrêter" &&
                       !Form().BitBtn1->isEnabled());
    });
    Convert();
    EXPECT_EQ(busy, std::vector<bool>(10, true)) << "converting through the last text";
    const std::vector<std::string> expected = {
        "Démarrage de la conversion.", "Chargement de a.bmp", "Conversion de a.bmp", "Écriture du fichier",
        "Effacement de l'image source",     "Chargement de b.bmp", "Conversion de b.bmp", "Écriture du fichier",
        "Effacement de l'image source",     "Conversion terminée"};
    EXPECT_EQ(statuses, expected);
    EXPECT_TRUE(Form().BitBtn2->isEnabled());
    EXPECT_EQ(Form().BitBtn2->text(), "&Convertir");
    EXPECT_EQ(Form().cursor().shape(), Qt::ArrowCursor);
    // "Effacer" put the sources in the trash, from where a file manager restores them.
    const std::string trash = std::string(getenv("XDG_DATA_HOME")) + "/Trash";
    EXPECT_TRUE(FileExists(trash + "/files/a.bmp"));
    EXPECT_TRUE(FileExists(trash + "/info/b.bmp.trashinfo"));
}

// The bar shows the whole batch: it rises with the files and ends full; the next batch starts
// from the beginning.
TEST_F(Batch, ProgressShowsTheWholeBatchAndEndsFull) {
    ThreeOfFour();
    std::vector<int> positions;
    QObject::connect(Form().ProgressBar1, &QProgressBar::valueChanged, [&](int v) { positions.push_back(v); });
    for (int batch = 0; batch < 2; ++batch) {
        positions.clear();
        Convert();
        ASSERT_GE(positions.size(), 1u);
        if (batch == 1) {
            EXPECT_EQ(positions.front(), 0) << "from the beginning";
        }
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
        EXPECT_EQ(positions.back(), 1000);
        EXPECT_EQ(statuses.back(), "Conversion terminée");
    }
}

TEST_F(Batch, WithoutASelectionNothingChanges) {
    WriteGradient(In("a.bmp"), 4, 4);
    Open({});
    Form().FilterComboBox2->setCurrentIndex(1);   // a dialog would show
    Convert();
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(Form().ProgressBar1->value(), 0);
    EXPECT_FALSE(forms.Form2->isVisible());
    EXPECT_TRUE(std::filesystem::is_empty(destination));
    EXPECT_TRUE(Form().BitBtn2->isEnabled());
}

TEST_F(Batch, ProportionalFiftyOn101By75Gives50By37) {
    WriteGradient(In("a.bmp"), 101, 75);
    Open({"a.bmp"});
    Form().RadioButton2->click();
    ASSERT_TRUE(Form().Edit1->isEnabled());
    Form().Edit1->setText("50");
    Convert();
    const auto image = PillowDecode(Out("a.bmp"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 50);
    EXPECT_EQ(image->height, 37);
}

TEST_F(Batch, FixedSizeWithAnEmptyWidthFailsEachFileAndLeavesTheWindowUsable) {
    WriteGradient(In("a.bmp"), 10, 10);
    WriteGradient(In("b.bmp"), 10, 10);
    Open({"a.bmp", "b.bmp"});
    Form().RadioButton3->click();
    ASSERT_TRUE(Form().Edit2->isEnabled());
    Form().Edit2->setText("");
    Form().Edit3->setText("20");
    Convert();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(problems, std::vector<std::string>{"a.bmp : '' n'est pas une valeur entière correcte\n"
                                                 "b.bmp : '' n'est pas une valeur entière correcte"});
    EXPECT_TRUE(std::filesystem::is_empty(destination));
    EXPECT_EQ(statuses.back(), "Conversion terminée : 0 fichier converti, 2 erreurs");
    EXPECT_TRUE(Form().BitBtn2->isEnabled());
    EXPECT_TRUE(Form().BitBtn1->isEnabled());
    EXPECT_EQ(Form().cursor().shape(), Qt::ArrowCursor) << "cursor restored";

    // The user corrects the field and goes on.
    problems.clear();
    Form().Edit2->setText("30");
    Convert();
    EXPECT_TRUE(problems.empty());
    const auto image = PillowDecode(Out("b.bmp"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 30);
    EXPECT_EQ(image->height, 20);
}

TEST_F(Batch, CancelledMetafileDialogStillSizesTheMetafileWithoutCreatorOrDescription) {
    WriteGradient(In("a.bmp"), 16, 12);
    Open({"a.bmp"});
    Form().Edit2->setText("16");
    Form().Edit3->setText("12");
    Form().FilterComboBox2->setCurrentIndex(3);
    AnswerDialog(forms.Form4, 2, [&] {
        EXPECT_EQ(forms.Form4->Edit1->text(), "") << "empty: the picture's own width";
        forms.Form4->Edit1->setText("800");
    });
    Convert();
    ASSERT_TRUE(errors.empty()) << errors.front();
    TMetafile metafile;
    metafile.LoadFromFile(Out("a.emf"));
    EXPECT_EQ(metafile.Width(), 800);
    EXPECT_EQ(metafile.Height(), 12);
    EXPECT_EQ(metafile.CreatedBy(), "");
    EXPECT_EQ(metafile.Description(), "");

    AnswerDialog(forms.Form4, 1);
    Convert();
    metafile.LoadFromFile(Out("a.emf"));
    EXPECT_EQ(metafile.CreatedBy(), "Q.Z.M.");
    EXPECT_EQ(metafile.Description(), "Fichier généré par QZM");
}

// One unreadable file in the middle: the others are converted and put in the trash; the bad
// one is kept and named in the end-of-batch list with its message.
TEST_F(Batch, GoesOnPastABadFileAndRemovesSourcesOnlyAfterCompleteOutputs) {
    WriteGradient(In("a.bmp"), 8, 8);
    WriteGradient(In("b.bmp"), 8, 8);
    vermaline::test::WriteFile(In("c.bmp"), {'B', 'M', 9});   // damaged
    WriteGradient(In("d.bmp"), 8, 8);
    WriteGradient(In("e.bmp"), 8, 8);
    Open({"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"});
    Form().BatchJobs = 2;
    Form().CheckBox3->setChecked(true);
    Form().FilterComboBox2->setCurrentIndex(5);
    Convert();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(problems, std::vector<std::string>{"c.bmp : Image bitmap incorrecte"});
    EXPECT_EQ(statuses.back(), "Conversion terminée : 4 fichiers convertis, 1 erreur");
    EXPECT_EQ(Form().ProgressBar1->value(), 1000);
    for (const char* name : {"a", "b", "d", "e"}) {
        EXPECT_FALSE(FileExists(In(std::string(name) + ".bmp"))) << "converted, then put in the trash";
        EXPECT_TRUE(PillowDecode(Out(std::string(name) + ".tif"))) << name;
    }
    EXPECT_TRUE(FileExists(In("c.bmp"))) << "its conversion failed";

    // No output format selected: nothing is written, so nothing is removed.
    problems.clear();
    WriteGradient(In("f.bmp"), 8, 8);
    Open({"f.bmp"});
    Form().FilterComboBox2->setCurrentIndex(-1);
    Convert();
    EXPECT_TRUE(problems.empty());
    EXPECT_TRUE(FileExists(In("f.bmp")));
    EXPECT_FALSE(FileExists(Out("f.tif")));

    // Output onto the source itself (same folder, same extension): the source is the output,
    // which stays, and the end of the batch says why it was not removed.
    Form().DirectoryListBox2->SetDirectory(QString::fromStdString(source));
    Form().FilterComboBox2->setCurrentIndex(0);
    Convert();
    EXPECT_EQ(problems, std::vector<std::string>{
                            "f.bmp : attention : la source est conservée : sa sortie est le fichier lui-même."});
    EXPECT_TRUE(FileExists(In("f.bmp")));
    EXPECT_TRUE(PillowDecode(In("f.bmp")));
}

// "Fixe" 0 x 10 or "Proportionnelle" 2 % of 40 x 30 draw nothing: the file is refused before
// anything is written, the source and an existing output stay byte for byte, "Effacer"
// removes nothing.
TEST_F(Batch, ATargetWithoutAreaWritesReplacesAndDeletesNothing) {
    WriteGradient(In("a.bmp"), 40, 30);
    WriteGradient(In("b.bmp"), 40, 30);
    const std::vector<uint8_t> a = vermaline::test::ReadFile(In("a.bmp"));
    const std::vector<uint8_t> old = {'a', 'n', 'c', 'i', 'e', 'n'};
    Open({"a.bmp", "b.bmp"});
    Form().CheckBox3->setChecked(true);
    const struct {
        int index;
        const char* extension;
    } formats[] = {{0, ".bmp"}, {1, ".jpg"}, {3, ".emf"}, {5, ".tif"}};
    for (const auto& f : formats) {
        vermaline::test::WriteFile(Out(std::string("a") + f.extension), old);
        Form().FilterComboBox2->setCurrentIndex(f.index);
        for (bool proportional : {false, true}) {
            problems.clear();
            if (proportional) {
                Form().RadioButton2->click();
                Form().Edit1->setText("2");
            } else {
                Form().RadioButton3->click();
                Form().Edit2->setText("0");
                Form().Edit3->setText("10");
            }
            if (f.index == 1) AnswerDialog(forms.Form2, 1);
            if (f.index == 3) AnswerDialog(forms.Form4, 1);
            Convert();
            const std::string message = proportional ? "Taille de l'image cible incorrecte (0 x 0)."
                                                     : "Taille de l'image cible incorrecte (0 x 10).";
            EXPECT_EQ(problems, std::vector<std::string>{"a.bmp : " + message + "\nb.bmp : " + message})
                << f.extension;
            EXPECT_EQ(vermaline::test::ReadFile(In("a.bmp")), a) << f.extension;
            EXPECT_TRUE(FileExists(In("b.bmp")));
            EXPECT_EQ(vermaline::test::ReadFile(Out(std::string("a") + f.extension)), old) << f.extension;
            EXPECT_EQ(vermaline::test::ListFolder(destination), std::vector<std::string>{std::string("a") + f.extension});
        }
        std::filesystem::remove(Out(std::string("a") + f.extension));
    }
}

// a.bmp and a.jpg converted in their own folder: the entry whose output is the other's source is
// refused before anything is written, so neither original is lost, even with "Effacer".
TEST_F(Batch, AnOutputThatWouldReplaceAnotherSourceIsRefused) {
    WriteGradient(In("a.bmp"), 40, 30);
    vermaline::test::Run("convert -size 8x6 xc:red " + In("a.jpg"));
    const std::vector<uint8_t> bmp = vermaline::test::ReadFile(In("a.bmp"));
    destination = source;
    Open({"a.bmp", "a.jpg"});
    Form().CheckBox3->setChecked(true);
    Form().FilterComboBox2->setCurrentIndex(1);
    AnswerDialog(forms.Form2, 1);
    Convert();
    // a.jpg is converted onto itself, as asked, and kept.
    EXPECT_EQ(problems, std::vector<std::string>{
                            "a.bmp : non converti : sa sortie remplacerait " + In("a.jpg") +
                            ", une autre image à convertir.\n"
                            "a.jpg : attention : la source est conservée : sa sortie est le fichier lui-même."});
    EXPECT_EQ(vermaline::test::ReadFile(In("a.bmp")), bmp);
    const auto jpegImage = PillowDecode(In("a.jpg"));
    ASSERT_TRUE(jpegImage);
    EXPECT_EQ(jpegImage->width, 8);
    const std::vector<uint8_t> jpegNow = vermaline::test::ReadFile(In("a.jpg"));

    // To BMP: a.bmp is converted onto itself (and kept), a.jpg is refused.
    problems.clear();
    Form().FilterComboBox2->setCurrentIndex(0);
    Convert();
    EXPECT_EQ(problems, std::vector<std::string>{
                            "a.bmp : attention : la source est conservée : sa sortie est le fichier lui-même.\n"
                            "a.jpg : non converti : sa sortie remplacerait " + In("a.bmp") +
                            ", une autre image à convertir."});
    const auto image = PillowDecode(In("a.bmp"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 40);
    EXPECT_EQ(vermaline::test::ReadFile(In("a.jpg")), jpegNow);
    EXPECT_EQ(vermaline::test::ListFolder(source), (std::vector<std::string>{"a.bmp", "a.jpg"}));
}

TEST_F(Batch, SixteenColoursGiveAFourBitBitmap) {
    WriteGradient(In("a.bmp"), 33, 17);
    Open({"a.bmp"});
    Form().RadioGroup1->SetItemIndex(2);
    Convert();
    const std::vector<uint8_t> bytes = vermaline::test::ReadFile(Out("a.bmp"));
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes[28], 4) << "bits per pixel";
    EXPECT_EQ(vermaline::test::Capture("identify -format '%z %wx%h' " + Out("a.bmp")), "4 33x17");
}

// What the batch converts is taken when "&Convertir" is pressed: clicks in the file list,
// another format and other options during the batch only change the preview and the next
// batch. The window answers meanwhile: a file held by its worker leaves the window running.
TEST_F(Batch, ConvertsWhatWasAskedWhateverTheUserDoesMeanwhile) {
    const std::vector<std::string> names = {"a.bmp", "b.bmp", "c.bmp", "d.bmp"};
    for (const std::string& name : names) WriteGradient(In(name), 40, 30);
    WriteGradient(In("z.bmp"), 3, 2);
    Open(names);
    Form().CheckBox2->setChecked(true);
    Form().FilterComboBox2->setCurrentIndex(5);
    std::mutex held;
    std::unique_lock hold(held);
    Form().SetBeforeBatchFile([&](size_t index) {
        if (index == 1) std::lock_guard wait(held);
    });
    Form().BitBtn2->click();
    ASSERT_TRUE(Form().Converting()) << "the click returns while the files convert";
    // a.tif is written while b.bmp is held; the window shows it.
    while (Form().ProgressBar1->value() < 250) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(Form().BitBtn2->text(), "&Arrêter");
    // The user clicks z.bmp (the preview shows it), unselects everything, picks BMP at 50 % in
    // 16 colours.
    QListWidgetItem* z = Form().FileListBox1->item(Form().FileListBox1->count() - 1);
    Form().FileListBox1->setCurrentItem(z, QItemSelectionModel::NoUpdate);
    emit Form().FileListBox1->itemClicked(z);
    EXPECT_EQ(Form().Edit2->text(), "3");
    Form().FileListBox1->clearSelection();
    Form().FilterComboBox2->setCurrentIndex(0);
    Form().RadioButton2->click();
    Form().Edit1->setText("50");
    Form().RadioGroup1->SetItemIndex(2);
    hold.unlock();
    WaitForTheBatch();
    Form().SetBeforeBatchFile({});
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(statuses.back(), "Conversion terminée");
    for (const std::string& name : names) {
        const auto image = PillowDecode(Out(name.substr(0, 1) + ".tif"));
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->width, 40) << name;
    }
    EXPECT_EQ(vermaline::test::ListFolder(destination).size(), 4u);
}

// With a batch of 200 files the window keeps answering: a timer of the window fires and the
// progress moves while the files convert on two workers, with "Visualiser" off.
TEST_F(Batch, TheWindowAnswersDuringALongBatch) {
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        names.push_back("f" + std::to_string(i) + ".bmp");
        WriteGradient(In(names.back()), 16, 12);
    }
    Open(names);
    Form().BatchJobs = 2;
    Form().FilterComboBox2->setCurrentIndex(6);
    std::mutex held;
    std::unique_lock hold(held);
    Form().SetBeforeBatchFile([&](size_t index) {
        if (index == 100) std::lock_guard wait(held);
    });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    Form().BitBtn2->click();
    // Half the files are done and the 101st is held: the window shows it and its timer runs.
    while (Form().ProgressBar1->value() < 495 || ticks < 3) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(Form().Converting());
    EXPECT_LT(Form().ProgressBar1->value(), 1000);
    hold.unlock();
    WaitForTheBatch();
    Form().SetBeforeBatchFile({});
    EXPECT_EQ(Form().ProgressBar1->value(), 1000);
    EXPECT_EQ(statuses.back(), "Conversion terminée");
    EXPECT_EQ(vermaline::test::ListFolder(destination).size(), 200u);
}

// Closing the window during a conversion asks first. "Non" goes on; "Oui" stops after the file
// in progress (its output complete) and then closes.
TEST_F(Batch, ClosingDuringAConversionAsksAndStopsAfterTheFileInProgress) {
    for (int i = 0; i < 4; ++i) WriteGradient(In("f" + std::to_string(i) + ".bmp"), 30, 20);
    Open({"f0.bmp", "f1.bmp", "f2.bmp", "f3.bmp"});
    Form().FilterComboBox2->setCurrentIndex(5);
    Form().show();
    for (const bool stop : {false, true}) {
        std::filesystem::remove_all(destination);
        std::filesystem::create_directory(destination);
        std::mutex held;
        std::unique_lock hold(held);
        Form().SetBeforeBatchFile([&](size_t index) {
            if (index == 1) std::lock_guard wait(held);
        });
        int asked = 0;
        Form().AskStopConversion = [&] {
            ++asked;
            return stop;
        };
        Form().BitBtn2->click();
        // f0 is done and f1 held by its worker.
        while (Form().ProgressBar1->value() < 250) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_FALSE(Form().close()) << "not while converting";
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(Form().isVisible());
        hold.unlock();
        WaitForTheBatch();
        Form().SetBeforeBatchFile({});
        QCoreApplication::processEvents();
        EXPECT_EQ(Form().isVisible(), !stop);
        if (stop) {
            EXPECT_EQ(vermaline::test::ListFolder(destination), (std::vector<std::string>{"f0.tif", "f1.tif"}));
            EXPECT_TRUE(PillowDecode(Out("f1.tif"))) << "the file in progress is complete";
            EXPECT_EQ(statuses.back(), "Conversion arrêtée : 2 fichiers convertis");
        } else {
            EXPECT_EQ(vermaline::test::ListFolder(destination).size(), 4u);
        }
    }
}

// A file that cannot be previewed says so in the preview area and the status line, naming the
// file, without a box that would swallow the next click.
TEST_F(Batch, AFileThatCannotBePreviewedSaysSoInThePreview) {
    vermaline::test::WriteFile(In("abime.bmp"), {'B', 'M', 9});
    Open({});
    QListWidgetItem* item = Form().FileListBox1->item(0);
    Form().FileListBox1->setCurrentItem(item);
    emit Form().FileListBox1->itemClicked(item);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Form().Image1->text(), "abime.bmp : Image bitmap incorrecte");
    EXPECT_EQ(statuses.back(), "abime.bmp : Image bitmap incorrecte");
}

TEST_F(Batch, TheCommandLineWritesTheSameBytes) {
    WriteGradient(In("a.bmp"), 101, 75);
    vermaline::test::Run("convert -seed 3 -size 90x60 plasma: -quality 95 " + In("p.jpg"));
    Open({"a.bmp", "p.jpg"});
    Form().RadioButton2->click();
    Form().Edit1->setText("50");
    const std::string cli = vermaline::test::TempDir();
    const std::string inputs = " " + In("a.bmp") + " " + In("p.jpg");
    const std::string convert = std::string(VERMALINE_CONVERT) + " -q -s 50% -o " + cli;

    Form().RadioGroup1->SetItemIndex(3);
    Convert();
    ASSERT_EQ(vermaline::test::Run(convert + " -f bmp -c 256" + inputs), 0);

    Form().FilterComboBox2->setCurrentIndex(1);
    AnswerDialog(forms.Form2, 1, [&] { forms.Form2->Edit1->setText("25"); });
    Convert();
    ASSERT_EQ(vermaline::test::Run(convert + " -f jpg --jpeg-rate 25" + inputs), 0);

    Form().FilterComboBox2->setCurrentIndex(5);
    Form().RadioGroup1->SetItemIndex(2);
    Convert();
    ASSERT_EQ(vermaline::test::Run(convert + " -f tif -c 16" + inputs), 0);

    ASSERT_TRUE(errors.empty()) << errors.front();
    for (const char* name : {"a.bmp", "p.bmp", "a.jpg", "p.jpg", "a.tif", "p.tif"}) {
        const auto gui = vermaline::test::ReadFile(Out(name));
        EXPECT_FALSE(gui.empty()) << name;
        EXPECT_EQ(gui, vermaline::test::ReadFile(cli + "/" + name)) << name;
    }
}

} // namespace
} // namespace vermaline::gui::test
