// The settings kept between runs: loaded when the main window is first shown, written back when
// it closes, in the store under the tests' own XDG_CONFIG_HOME.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <thread>
#include <variant>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>

#include "app/gui/filter_combo_box.h"
#include "app/gui/form2.h"
#include "app/gui/form3.h"
#include "app/gui/form4.h"
#include "app/gui/form5.h"
#include "app/gui/radio_group.h"
#include "app/settings.h"
#include "platform/system/registry.h"
#include "tests/gui/gui_fixture.h"

namespace vermaline::gui::test {
namespace {

using vermaline::test::ListFolder;
using vermaline::test::TempDir;

using TStoredValue = std::variant<std::string, int32_t>;
using TStored = std::vector<std::pair<std::string, TStoredValue>>;

// Returns a copy of `stored` in which every entry called `name` takes `value`. If no entry has
// that name, nothing is added and the copy is unchanged. Order is kept, and it matters because
// loading stops at the first value that fails. For example, With(stored, "GIFDither", "3") turns
// the integer 3 into the text "3" at the same place.
TStored With(TStored stored, const std::string& name, TStoredValue value) {
    for (auto& [n, v] : stored)
        if (n == name) v = std::move(value);
    return stored;
}

// Returns a copy with every entry called `name` removed. The store is then written without that
// value, which is how a value "missing" from a store is simulated.
TStored Without(TStored stored, const std::string& name) {
    // Removes every match, not just the first, so a duplicated name leaves no trace.
    std::erase_if(stored, [&](const auto& entry) { return entry.first == name; });
    return stored;
}

// Writes the entries into the settings key in vector order, creating the key if needed (second
// argument true). The loading cases rely on that order to decide where loading stops.
void WriteStore(const TStored& stored) {
    TRegistry registry;
    registry.OpenKey(kSettingsKey, true);
    for (const auto& [name, value] : stored) {
        // A variant holds exactly one of its two types, so a non-text value is always an int32_t
        // and std::get in the else branch cannot throw.
        if (const auto* text = std::get_if<std::string>(&value))
            registry.WriteString(name, *text);
        else
            registry.WriteInteger(name, std::get<int32_t>(value));
    }
}

// Reads the whole store file as raw bytes. Binary mode keeps the "\r\n" line ends that the
// REGEDIT4 checks search for. A missing file reads as an empty string.
std::string StoreText() {
    std::ifstream in(TRegistry::DefaultFileName(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The controls of the first versions and the PNG level (and the preview's stretching, which "Échelle" drives).
struct TControls {
    std::string source, destination;
    // A fresh window has both the scale box and the preview's stretching on. A stored
    // "Redimensionner" of 0 turns both off, so the two fields move together in every expectation.
    bool scale = true, stretched = true, visualise = false, erase = false;
    std::string percent = "100", width, height;
    // An index of -1 in these fields means no item or entry is selected, which several cases
    // expect.
    int format = 0, jpegPixelFormat = 0, jpegPerformance = 0;
    bool grayscale = false;
    // `rate` is the text of the JPEG rate field and `bar` is its scroll bar. Both start at 1;
    // loading the rate text "20" moves both to 20.
    std::string rate = "1";
    int bar = 1;
    // The GIF version starts at item 2, the same value the first close writes as dword:00000002.
    int gifCompression = 0, gifDither = 0, gifVersion = 2;
    std::string gifColor = "0";
    // 6 is the PNG level a window starts with; loading clamps a stored 12 to 9.
    int pngLevel = 6;
    // The defaulted comparison covers every field, so any control that differs fails EXPECT_EQ.
    // PrintTo below shows which one.
    bool operator==(const TControls&) const = default;
};

// GoogleTest finds this overload through argument-dependent lookup and uses it when an EXPECT_EQ
// on TControls fails. Bools print as 0/1 run together: visualise on and erase off print as "10".
void PrintTo(const TControls& c, std::ostream* out) {
    *out << "{" << c.source << ", " << c.destination << ", scale " << c.scale << "/" << c.stretched << ", "
         << c.visualise << c.erase << ", " << c.percent << " " << c.width << "x" << c.height << ", format "
         << c.format << ", jpeg " << c.jpegPixelFormat << c.jpegPerformance << c.grayscale << " '" << c.rate
         << "' bar " << c.bar << ", gif " << c.gifCompression << c.gifDither << c.gifVersion << " '" << c.gifColor
         << "', png " << c.pngLevel << "}";
}

class Settings : public GuiTest {
protected:
    // Removes the store so each test starts with no settings key. It records the working
    // directory, where both folder lists start before anything is loaded.
    void SetUp() override {
        GuiTest::SetUp();
        std::filesystem::remove(TRegistry::DefaultFileName());
        start = QDir::currentPath().toStdString();
        // A full store in the order the program writes it. Every value differs from its default,
        // so each loaded value shows in Controls(). For example, "FiltreCible" 4 selects the fifth
        // output format.
        stored = {{"DossierDepart", folderA},  {"DossierArrivee", folderB}, {"Redimensionner", 0},
                  {"Visualiser", 1},           {"Effacer", 1},              {"Proportion", "50"},
                  {"TailleX", "640"},          {"TailleY", "480"},          {"FiltreCible", 4},
                  {"JPEGPixelFormat", 1},      {"JPEGPerformance", 1},      {"JPEGGrayscale", 1},
                  {"JPEGCompression", "20"},   {"GIFCompression", 1},       {"GIFDither", 3},
                  {"GIFVersion", 1},           {"GIFCouleurT", "9"},       {"PNGLevel", 3}};
    }

    // A new start of the program: the four windows created again, the main window shown.
    void Restart() {
        // Assigning a new set of windows drops the previous ones, so no control keeps state from
        // the last start.
        forms = CreateApplicationForms();
        // Installed on each new main window and before Show, so any message from the loading done
        // at the first showing goes into `errors`.
        Form().ShowErrorMessage = [this](const QString& message) { errors.push_back(message.toStdString()); };
        Show();
    }

    void Show() {
        Form().show();
        // Handles the events the showing posts, so anything it triggers is done before the caller
        // reads the controls.
        QApplication::processEvents();
    }

    // Reads every control that TControls covers from the main window and from the JPEG, GIF and
    // PNG dialogs (Form2, Form3, Form5). The windows exist even while hidden.
    TControls Controls() {
        TForm1& f = Form();
        TControls c;
        c.source = f.DirectoryListBox1->Directory().toStdString();
        c.destination = f.DirectoryListBox2->Directory().toStdString();
        c.scale = f.CheckBox1->isChecked();
        // The preview's stretching is read from the image label, which is how the test sees that
        // it follows "Redimensionner".
        c.stretched = f.Image1->hasScaledContents();
        c.visualise = f.CheckBox2->isChecked();
        c.erase = f.CheckBox3->isChecked();
        c.percent = f.Edit1->text().toStdString();
        c.width = f.Edit2->text().toStdString();
        c.height = f.Edit3->text().toStdString();
        // currentIndex() is -1 when no output format is selected.
        c.format = f.FilterComboBox2->currentIndex();
        // ItemIndex() is -1 when no item of the group is selected.
        c.jpegPixelFormat = forms.Form2->RadioGroup1->ItemIndex();
        c.jpegPerformance = forms.Form2->RadioGroup2->ItemIndex();
        c.grayscale = forms.Form2->CheckBox1->isChecked();
        c.rate = forms.Form2->Edit1->text().toStdString();
        c.bar = forms.Form2->ScrollBar1->value();
        c.gifCompression = forms.Form3->RadioGroup2->ItemIndex();
        c.gifDither = forms.Form3->RadioGroup3->ItemIndex();
        c.gifVersion = forms.Form3->RadioGroup4->ItemIndex();
        c.gifColor = forms.Form3->Edit1->text().toStdString();
        c.pngLevel = forms.Form5->SpinEdit1->value();
        return c;
    }

    // The controls at start-up, before anything is loaded.
    TControls Defaults() const {
        // Only the two folders differ from a default TControls; both lists start in the directory
        // the test runs in.
        TControls c;
        c.source = c.destination = start;
        return c;
    }

    // The controls once every value of `stored` is loaded.
    TControls Loaded() const {
        // What every value of `stored` gives once applied. "Redimensionner" 0 clears both scale
        // and stretch, and the rate "20" puts both the field and the bar at 20.
        TControls c;
        c.source = folderA;
        c.destination = folderB;
        c.scale = c.stretched = false;
        c.visualise = c.erase = true;
        c.percent = "50";
        c.width = "640";
        c.height = "480";
        c.format = 4;
        c.jpegPixelFormat = c.jpegPerformance = 1;
        c.grayscale = true;
        c.rate = "20";
        c.bar = 20;
        c.gifCompression = 1;
        c.gifDither = 3;
        c.gifVersion = 1;
        c.gifColor = "9";
        c.pngLevel = 3;
        return c;
    }

    std::string start;
    std::string folderA = TempDir();
    std::string folderB = TempDir();
    TStored stored;
};

// Each case starts from an expected TControls (`from`) and lets `expect` adjust it. This keeps the
// cases short: they only name what differs from the defaults or from a full load.
TEST_F(Settings, LoadingAppliesTheValuesInOrderUntilOneFails) {
    const TControls defaults = Defaults();
    const TControls loaded = Loaded();
    const struct {
        const char* what;
        // Empty means the key was never written. An empty TStored would create the key with no
        // values.
        std::optional<TStored> values;   // none: the key was never written
        // Applied to a copy of `from`; left empty when `from` is expected as it is.
        std::function<void(TControls&)> expect;
        TControls from;
    } cases[] = {
        {"no key: nothing is loaded", std::nullopt, {}, defaults},
        {"only the folders and \"Redimensionner\": the missing \"Visualiser\" stops the loading",
         TStored{{"DossierDepart", folderA}, {"DossierArrivee", folderB}, {"Redimensionner", 0}},
         [&](TControls& c) {
             // Loading stops at the missing "Visualiser", so only the three values before it
             // apply.
             c.source = folderA;
             c.destination = folderB;
             c.scale = c.stretched = false;
         },
         defaults},
        {"every value; rate \"20\" puts the field at 20 and the bar at 20", stored, {}, loaded},
        {"rate in letters: the field shows them, the bar stays, the GIF values are not loaded",
         With(stored, "JPEGCompression", "douze"),
         [&](TControls& c) {
             // The text goes into the field but the bar stays put. Loading stops at the rate, so
             // every value after it keeps its default, while the values before it stay loaded.
             c.rate = "douze";
             c.bar = defaults.bar;
             c.gifCompression = defaults.gifCompression;
             c.gifDither = defaults.gifDither;
             c.gifVersion = defaults.gifVersion;
             c.gifColor = defaults.gifColor;
             c.pngLevel = defaults.pngLevel;
         },
         loaded},
        {"rate \"007\": the bar at 7 rewrites the field", With(stored, "JPEGCompression", "007"),
         [](TControls& c) {
             // "007" reads as the integer 7. Setting the bar to 7 writes "7" back into the field,
             // dropping the zeros.
             c.rate = "7";
             c.bar = 7;
         }, loaded},
        {"output format 7: \"Image PNG\"", With(stored, "FiltreCible", 7), [](TControls& c) { c.format = 7; }, loaded},
        {"output format 8: no entry selected", With(stored, "FiltreCible", 8), [](TControls& c) { c.format = -1; },
         loaded},
        {"a store of the versions before PNG: all but the PNG level is loaded", Without(stored, "PNGLevel"),
         [&](TControls& c) { c.pngLevel = defaults.pngLevel; }, loaded},
        {"a PNG level beyond 9 gives 9", With(stored, "PNGLevel", 12), [](TControls& c) { c.pngLevel = 9; }, loaded},
        {"output format -1: no entry selected", With(stored, "FiltreCible", -1), [](TControls& c) { c.format = -1; },
         loaded},
        {"a missing text loads as an empty text", Without(stored, "Proportion"),
         [](TControls& c) { c.percent = ""; }, loaded},
        {"a number stored as text stops the loading at that value", With(stored, "GIFDither", "3"),
         [&](TControls& c) {
             // The text "3" fails as an integer. "GIFDither" and every later value keep their
             // defaults, while "GIFCompression" before it is loaded.
             c.gifDither = defaults.gifDither;
             c.gifVersion = defaults.gifVersion;
             c.gifColor = defaults.gifColor;
             c.pngLevel = defaults.pngLevel;
         },
         loaded},
        {"a folder that no longer exists leaves the list where it is; loading goes on",
         With(stored, "DossierDepart", folderA + "/parti"), [&](TControls& c) { c.source = defaults.source; }, loaded},
    };
    // Each case writes its own store and starts the program again, so no case depends on the one
    // before.
    for (const auto& test : cases) {
        // Without this, a case with no store (std::nullopt) would read the previous case's file.
        std::filesystem::remove(TRegistry::DefaultFileName());
        if (test.values) WriteStore(*test.values);
        Restart();
        TControls expected = test.from;
        if (test.expect) test.expect(expected);
        EXPECT_EQ(Controls(), expected) << test.what;
        // In every case the file list must show the source list's folder, including when the
        // stored folder does not exist and the list stays where it was.
        EXPECT_EQ(Form().FileListBox1->Directory(), Form().DirectoryListBox1->Directory()) << "the file list follows";
        EXPECT_TRUE(errors.empty()) << test.what;
    }
}

TEST_F(Settings, ADamagedStoreLoadsNothing) {
    WriteStore(stored);
    // The text of a complete, valid store, from which the damaged forms are cut.
    const std::string whole = StoreText();
    // In each damaged form the damage comes after at least some readable values. Expecting
    // Defaults shows that even those values are not applied.
    const std::string damaged[] = {
        whole.substr(0, whole.size() - 3),                 // cut within the last value
        std::string(whole).erase(whole.find("\"640\"") + 4, 1),  // a text without its closing quote
        std::string("\x00\xff\xfe", 3) + whole,             // bytes before the header
    };
    for (const std::string& text : damaged) {
        // Truncating ensures that no bytes from the previous, longer text remain after the damaged
        // one.
        std::ofstream(TRegistry::DefaultFileName(), std::ios::binary | std::ios::trunc) << text;
        Restart();
        EXPECT_EQ(Controls(), Defaults()) << text;
    }
}

TEST_F(Settings, OnlyTheFirstShowingLoads) {
    WriteStore(stored);
    Restart();
    // Confirms that the first showing applied the stored destination.
    ASSERT_EQ(Form().DirectoryListBox2->Directory().toStdString(), folderB);
    // Moves the destination list away from folderB. If the second showing loaded again, it would
    // put the list back at folderB.
    Form().DirectoryListBox2->SetDirectory(QString::fromStdString(destination));
    Form().hide();   // minimised, or covered by another program
    // A second show of the same window, without Restart.
    Show();
    EXPECT_EQ(Form().DirectoryListBox2->Directory().toStdString(), destination);
}

// The JPEG dialog of a batch closes and gives the main window back: what is on screen stays.
TEST_F(Settings, AJpegBatchWritesIntoTheFolderOnScreenNotTheStoredOne) {
    // Format index 1 makes the batch write JPEG, so the batch goes through the JPEG dialog
    // (Form2).
    WriteStore(With(stored, "FiltreCible", 1));
    Restart();
    ASSERT_EQ(Form().DirectoryListBox2->Directory().toStdString(), folderB);
    WriteGradient(In("a.bmp"), 20, 10);
    Open({"a.bmp"});   // the destination folder chosen on screen
    // Sets up the answer for the JPEG dialog before Convert opens it.
    AnswerDialog(forms.Form2, 1);
    Convert();
    ASSERT_TRUE(errors.empty()) << errors.front();
    // The file lands only in the folder shown on screen, and folderB, the stored folder, stays
    // empty.
    EXPECT_EQ(ListFolder(destination), std::vector<std::string>{"a.jpg"});
    EXPECT_TRUE(ListFolder(folderB).empty());
    // The list still shows that folder after the dialog has closed.
    EXPECT_EQ(Form().DirectoryListBox2->Directory().toStdString(), destination);
}

// A settings file may hold any number for the GIF groups: the dialog shows no item, and accepted
// it converts as with the first items (LZW, nearest colour), as vermaline-convert does by default.
TEST_F(Settings, StoredGifIndicesOutOfRangeConvertAsTheFirstItems) {
    // Both GIF group indices (9 and -1) name no item. "Effacer" 0 keeps a.bmp after the batch,
    // because the command-line converter needs it afterwards.
    WriteStore(With(With(With(stored, "GIFCompression", 9), "GIFDither", -1), "Effacer", 0));
    Restart();
    // A stored index out of range leaves the group with no selected item (-1).
    ASSERT_EQ(forms.Form3->RadioGroup2->ItemIndex(), -1);
    ASSERT_EQ(forms.Form3->RadioGroup3->ItemIndex(), -1);
    WriteGradient(In("a.bmp"), 30, 20);
    Open({"a.bmp"});
    // "FiltreCible" 4 from `stored` selects the GIF output.
    ASSERT_EQ(Form().FilterComboBox2->currentIndex(), 4);
    AnswerDialog(forms.Form3, 1);
    Convert();
    ASSERT_TRUE(errors.empty()) << errors.front();
    // A separate output folder, so the two a.gif files don't overwrite each other.
    const std::string cli = TempDir();
    // The background option 9 matches the stored "GIFCouleurT" of "9". The converter's other
    // settings are its defaults, which the window's output must then match.
    ASSERT_EQ(vermaline::test::Run(std::string(VERMALINE_CONVERT) + " -q -f gif --gif-background 9 -o " + cli + " " +
                                   In("a.bmp")),
              0);
    const std::vector<uint8_t> window = vermaline::test::ReadFile(destination + "/a.gif");
    EXPECT_FALSE(window.empty());
    // Byte-for-byte equality shows the out-of-range indices convert like the first items. The
    // empty check above rules out two missing files comparing equal.
    EXPECT_EQ(window, vermaline::test::ReadFile(cli + "/a.gif"));
}

TEST_F(Settings, AStoredFormatOutOfRangeWritesNothingAndKeepsTheSources) {
    // Format index 8 names no entry. Storing `destination` as the destination folder makes it the
    // folder checked for output. "Effacer" is 1 in `stored`, so a deleted source would show.
    WriteStore(With(With(stored, "FiltreCible", 8), "DossierArrivee", destination));
    Restart();
    ASSERT_TRUE(Form().CheckBox3->isChecked()) << "\"Effacer\" loaded";
    WriteGradient(In("a.bmp"), 8, 8);
    Open({"a.bmp"});
    Convert();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(ListFolder(destination).empty());
    // The source is still there, even though "Effacer" is loaded as checked.
    EXPECT_TRUE(std::filesystem::exists(In("a.bmp")));
    // The close writes the store, which is then read back.
    ASSERT_TRUE(Form().close());
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kSettingsKey, false));
    // The index written is the control's -1, not the 8 that was loaded.
    EXPECT_EQ(registry.ReadInteger("FiltreCible"), -1);
}

TEST_F(Settings, TheFirstCloseWritesEveryValueAsRegedit4Text) {
    // No store exists, so every value written at the close comes from the defaults.
    Restart();
    ASSERT_TRUE(Form().close());
    EXPECT_FALSE(Form().isVisible());
    const std::string text = StoreText();
    // rfind with a start position of 0 matches only at offset 0, so this checks that the file
    // starts with the header.
    EXPECT_EQ(text.rfind("REGEDIT4\r\n", 0), 0u);
    // The key appears as its own bracketed line, with the backslashes in the path doubled.
    EXPECT_NE(text.find("\r\n[HKEY_CURRENT_USER\\Software\\Morvane\\Q.Z.M.\\2]\r\n"), std::string::npos);
    const std::string lines[] = {
        "\"DossierDepart\"=\"" + start + "\"", "\"DossierArrivee\"=\"" + start + "\"",
        "\"Redimensionner\"=dword:00000001",   "\"Visualiser\"=dword:00000000",
        "\"Effacer\"=dword:00000000",          "\"Proportion\"=\"100\"",
        "\"TailleX\"=\"\"",                    "\"TailleY\"=\"\"",
        "\"FiltreCible\"=dword:00000000",      "\"JPEGPixelFormat\"=dword:00000000",
        "\"JPEGPerformance\"=dword:00000000",  "\"JPEGGrayscale\"=dword:00000000",
        "\"JPEGCompression\"=\"1\"",           "\"GIFCompression\"=dword:00000000",
        "\"GIFDither\"=dword:00000000",        "\"GIFVersion\"=dword:00000002",
        "\"GIFCouleurT\"=\"0\"",          "\"PNGLevel\"=dword:00000006",
    };
    // Framing each line with "\r\n" matches whole lines only, so "\"TailleX\"=\"\"" cannot match
    // inside a longer line.
    for (const std::string& line : lines) EXPECT_NE(text.find("\r\n" + line + "\r\n"), std::string::npos) << line;
    // Counts one '=' per written value, so the file holds exactly as many values as kSettingValues
    // lists. This assumes no text written contains an '='.
    EXPECT_EQ(std::count(text.begin(), text.end(), '='), static_cast<long>(kSettingValues.size()));
}

// The options added after the first versions are stored after its values and come back.
TEST_F(Settings, TheLaterOptionsSurviveARestart) {
    Restart();
    Form().CheckBox4->setChecked(true);
    Form().CheckBox5->setChecked(true);
    Form().CheckBox6->setChecked(true);
    // Item 2 is written as "SiSortieExiste"=dword:00000002.
    Form().ComboBox1->setCurrentIndex(2);
    // The colour is written as dword:00123456.
    Form().SetBackground(0x123456);
    Form().RadioGroup1->SetItemIndex(3);
    // The third size-mode button is written as "ModeTaille" 2.
    Form().RadioButton3->click();
    // "Ne plus demander" in the JPEG and metafile dialogs, not in the GIF and PNG ones.
    forms.Form2->DontAskAgain->setChecked(true);
    // Form4 is the metafile dialog, the only dialog other than JPEG whose box is ticked. GIF
    // (Form3) and PNG (Form5) must be written as 0.
    forms.Form4->DontAskAgain->setChecked(true);
    // Item 1 of the palette box is written as "Palette" 1, and the quantizer item 1 as
    // "Quantificateur" 1.
    Form().ComboBox2->setCurrentIndex(1);
    forms.Form3->RadioGroup5->SetItemIndex(1);
    ASSERT_TRUE(Form().close());
    const std::string text = StoreText();
    for (const char* line : {"\"ConserverProportions\"=dword:00000001", "\"NePasAgrandir\"=dword:00000001",
                             "\"SousDossiers\"=dword:00000001", "\"SiSortieExiste\"=dword:00000002",
                             "\"CouleurFond\"=dword:00123456", "\"Couleurs\"=dword:00000003",
                             "\"ModeTaille\"=dword:00000002", "\"JPEGNePlusDemander\"=dword:00000001",
                             "\"GIFNePlusDemander\"=dword:00000000", "\"MetafichierNePlusDemander\"=dword:00000001",
                             "\"PNGNePlusDemander\"=dword:00000000", "\"Palette\"=dword:00000001",
                             "\"Quantificateur\"=dword:00000001"})
        EXPECT_NE(text.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line;
    // These two checks fix the written order: "CouleurFond", then "Palette", then
    // "Quantificateur". A store that stops at "CouleurFond" therefore lacks only the two latest
    // values.
    EXPECT_LT(text.find("\"CouleurFond\""), text.find("\"Palette\""));
    EXPECT_LT(text.find("\"Palette\""), text.find("\"Quantificateur\""));
    // A new start reads back what the close wrote.
    Restart();
    EXPECT_TRUE(Form().CheckBox4->isChecked());
    EXPECT_TRUE(Form().CheckBox5->isChecked());
    EXPECT_TRUE(Form().CheckBox6->isChecked());
    EXPECT_EQ(Form().ComboBox1->currentIndex(), 2);
    EXPECT_EQ(Form().Background(), 0x123456u);
    EXPECT_EQ(Form().RadioGroup1->ItemIndex(), 3) << "\"256 couleurs\"";
    EXPECT_TRUE(Form().RadioButton3->isChecked()) << "\"Fixe\"";
    // The fixed size mode enables the width and height fields and disables the percent field.
    EXPECT_TRUE(Form().Edit2->isEnabled() && Form().Edit3->isEnabled() && !Form().Edit1->isEnabled());
    EXPECT_TRUE(forms.Form2->DontAskAgain->isChecked());
    EXPECT_FALSE(forms.Form3->DontAskAgain->isChecked());
    EXPECT_TRUE(forms.Form4->DontAskAgain->isChecked());
    EXPECT_FALSE(forms.Form5->DontAskAgain->isChecked());

    EXPECT_EQ(Form().ComboBox2->currentIndex(), 1);
    EXPECT_EQ(forms.Form3->RadioGroup5->ItemIndex(), 1);

    // Numbers that name no item give the first ones.
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(kSettingsKey, false));
        // Writes into the key the close created (second argument false: no creation), replacing
        // only these two values.
        registry.WriteInteger("Couleurs", 9);
        registry.WriteInteger("ModeTaille", -1);
    }
    Restart();
    // Colour item 9 does not exist, so the first item is selected.
    EXPECT_EQ(Form().RadioGroup1->ItemIndex(), 0);
    EXPECT_TRUE(Form().RadioButton1->isChecked());
    // Size mode -1 falls back to the first button, which disables the width field.
    EXPECT_FALSE(Form().Edit2->isEnabled());

    // A store of the versions before them ends at "CouleurFond": everything else is loaded and
    // the palette stays "optimisée", the quantizer the octree.
    std::filesystem::remove(TRegistry::DefaultFileName());
    // `stored` followed by the options up to "CouleurFond", in the order the program writes them.
    TStored earlier = stored;
    for (const char* name : {"ConserverProportions", "NePasAgrandir", "SousDossiers", "SiSortieExiste"})
        earlier.emplace_back(name, int32_t(1));
    earlier.emplace_back("CouleurFond", int32_t(0x10203));
    WriteStore(earlier);
    Restart();
    // "CouleurFond" is read even though the two later values are missing.
    EXPECT_EQ(Form().Background(), 0x10203u);
    // The missing "Palette" and "Quantificateur" leave both controls at item 0.
    EXPECT_EQ(Form().ComboBox2->currentIndex(), 0);
    EXPECT_EQ(forms.Form3->RadioGroup5->ItemIndex(), 0);
}

TEST_F(Settings, TheWindowComesBackWhereItWasLeftAndOnAScreen) {
    Restart();
    // Geometry 60,50 with size 900×700.
    Form().setGeometry(60, 50, 900, 700);
    ASSERT_TRUE(Form().close());
    // The geometry is stored as the text "x,y,width,height".
    EXPECT_NE(StoreText().find("\r\n\"Fenetre\"=\"60,50,900,700\"\r\n"), std::string::npos);
    EXPECT_NE(StoreText().find("\r\n\"FenetreAgrandie\"=dword:00000000\r\n"), std::string::npos);
    Restart();
    EXPECT_EQ(Form().geometry(), QRect(60, 50, 900, 700));
    EXPECT_FALSE(Form().isMaximized());

    // Maximised, it keeps the place it comes back to.
    Form().showMaximized();
    // Handles the events of maximising before the close reads the window's state.
    QApplication::processEvents();
    ASSERT_TRUE(Form().close());
    // Even when maximised, the stored geometry is still the normal one, 60,50,900,700.
    EXPECT_NE(StoreText().find("\r\n\"Fenetre\"=\"60,50,900,700\"\r\n"), std::string::npos);
    EXPECT_NE(StoreText().find("\r\n\"FenetreAgrandie\"=dword:00000001\r\n"), std::string::npos);
    Restart();
    EXPECT_TRUE(Form().isMaximized());
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(kSettingsKey, false));
        // Clears the maximised flag so the cases below open unmaximised and their size can be
        // checked.
        registry.WriteBool("FenetreAgrandie", false);
    }

    // The usable area of the screen the window is on. Every case below must end up at least partly
    // inside it.
    const QRect screen = Form().screen()->availableGeometry();
    const struct {
        const char* stored;
        QSize size;
    } cases[] = {
        {"-5000,-4000,900,700", {900, 700}},   // a monitor that is gone
        {"10,10,50,40", Form().minimumSize()},
        {"20,30,pas,700", Form().minimumSize()},   // unreadable: where the window opens
    };
    // Each case replaces only "Fenetre" in the store written by the last close.
    for (const auto& c : cases) {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(kSettingsKey, false));
        registry.WriteString("Fenetre", c.stored);
        // Closes the key before Restart reads the store again.
        registry.CloseKey();
        Restart();
        // A size of 900×700 fits and is kept even when the position is off every screen. A
        // too-small size (50×40) and an unreadable text both give the window its minimum size.
        EXPECT_EQ(Form().size(), c.size) << c.stored;
        EXPECT_TRUE(screen.intersects(Form().geometry())) << c.stored;
    }
}

TEST_F(Settings, ARateInLettersFailsTheCloseUntilCorrected) {
    // The rate text "douze" loads into the field as it is, and loading stops there.
    WriteStore(With(stored, "JPEGCompression", "douze"));
    Restart();
    // Changes a value that comes before the rate, so the partial write can be seen.
    Form().Edit1->setText("60");
    // close() returns false and the window stays open: the close is refused.
    EXPECT_FALSE(Form().close());
    EXPECT_TRUE(Form().isVisible());
    EXPECT_EQ(errors, std::vector<std::string>{"'douze' n'est pas une valeur entière correcte"});
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(kSettingsKey, false));
        // Values before the rate are written, including the new "60".
        EXPECT_EQ(registry.ReadString("Proportion"), "60") << "values before the rate are written";
        EXPECT_EQ(registry.ReadString("JPEGCompression"), "douze");
        // Still the 3 from `stored`, since writing stopped at the rate.
        EXPECT_EQ(registry.ReadInteger("GIFDither"), 3) << "the rate and the values after it are not";
    }
    // "007" reads as 7, so this time the close goes through.
    forms.Form2->Edit1->setText("007");
    EXPECT_TRUE(Form().close());
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kSettingsKey, false));
    EXPECT_EQ(registry.ReadString("JPEGCompression"), "7");
    // Loading stopped at the rate, so the GIF dither group kept its default 0. That 0 now
    // overwrites the stored 3.
    EXPECT_EQ(registry.ReadInteger("GIFDither"), 0) << "the control's state: it was never loaded";
}

// The program itself, started twice against a store of its own and closed as a session ends it.
class Program : public ::testing::Test {
protected:
    // Each test gets its own config folder. With XDG_CONFIG_HOME set to it, the program keeps its
    // store at `store`.
    void SetUp() override {
        config = TempDir();
        store = config + "/vermaline/registry.reg";
    }

    // Runs the program once in `folder` with a copied environment, waits until it has installed a
    // SIGTERM handler, then sends SIGTERM. The test requires a normal exit with status 0.
    void Run(const std::string& folder, std::vector<std::string> arguments = {}) {
        std::vector<std::string> variables;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            // Drops the inherited XDG_CONFIG_HOME and QT_QPA_PLATFORM so the two set below are the
            // only ones.
            if (v.rfind("XDG_CONFIG_HOME=", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0) variables.push_back(v);
        }
        variables.push_back("XDG_CONFIG_HOME=" + config);
        variables.push_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> envp;
        // The pointers point into `variables`, which lives until execve runs in the child.
        for (std::string& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        // execve takes non-const char pointers, so the path is copied into a writable array.
        char program[] = VERMALINE_PROGRAM;
        std::vector<char*> argv{program};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // If chdir or execve fails, the child ends with 127. _exit skips the exit handlers the
            // child inherited from the test process.
            if (chdir(folder.c_str()) == 0) execve(program, argv.data(), envp.data());
            _exit(127);
        }
        // Once the program handles SIGTERM, its window exists; the request is served by the
        // event loop, after the first showing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool handling = false;
        while (!handling && std::chrono::steady_clock::now() < deadline) {
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("SigCgt:", 0) == 0) handling = (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
            if (!handling) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(handling) << "the program did not start";
        kill(pid, SIGTERM);
        int status = 0;
        pid_t ended = 0;
        // WNOHANG returns 0 while the child still runs, so the loop polls until the deadline.
        while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (ended == 0) {
            // Kills the program and reaps it so no zombie stays behind, then fails the test.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the program did not end";
        }
        // The exit must come from the program's own handling of SIGTERM, not from the signal
        // ending it.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    std::string config;
    std::string store;
};

TEST_F(Program, ValuesSurviveARestart) {
    const std::string first = TempDir();
    const std::string folder = TempDir();
    // No store exists yet, so this first run writes every value at its default.
    Run(first);
    {
        TRegistry registry(store);
        ASSERT_TRUE(registry.OpenKey(kSettingsKey, false)) << "the first close creates the key";
        for (const TSettingValue& value : kSettingValues) EXPECT_TRUE(registry.ValueExists(value.Name)) << value.Name;
        // The source folder stored is the one the program started in.
        EXPECT_EQ(registry.ReadString("DossierDepart"), first) << "the folder it started in";
        EXPECT_EQ(registry.ReadInteger("FiltreCible"), 0);
        // Choices of an earlier session, as the windows would have stored them.
        registry.WriteString("DossierArrivee", folder);
        registry.WriteBool("Effacer", true);
        registry.WriteInteger("FiltreCible", 6);
        registry.WriteInteger("GIFDither", 5);
        registry.WriteString("JPEGCompression", "007");
        registry.WriteString("GIFCouleurT", "300");
        registry.WriteInteger("PNGLevel", 1);
    }
    // The second run loads the values written above and writes them back at its close, so reading
    // them again checks the full round trip.
    Run(TempDir());   // started elsewhere: the stored folders win
    TRegistry registry(store);
    ASSERT_TRUE(registry.OpenKey(kSettingsKey, false));
    EXPECT_EQ(registry.ReadString("DossierDepart"), first);
    EXPECT_EQ(registry.ReadString("DossierArrivee"), folder);
    EXPECT_TRUE(registry.ReadBool("Effacer"));
    EXPECT_EQ(registry.ReadInteger("FiltreCible"), 6);
    EXPECT_EQ(registry.ReadInteger("GIFDither"), 5);
    // "007" comes back as "7", rewritten by the rate's bar on loading.
    EXPECT_EQ(registry.ReadString("JPEGCompression"), "7");
    // "300" is written back as the same text.
    EXPECT_EQ(registry.ReadString("GIFCouleurT"), "300");
    EXPECT_EQ(registry.ReadInteger("PNGLevel"), 1);
}

// "vermaline FILE": the file's folder opens over the stored source folder, and is the one stored
// at the close.
TEST_F(Program, ArgumentsOpenTheFilesFolderOverTheStoredOne) {
    const std::string stored = TempDir();
    const std::string pictures = TempDir();
    WriteGradient(pictures + "/a.bmp", 4, 4);
    // This first run stores `stored` as the source folder.
    Run(stored);
    Run(TempDir(), {pictures + "/a.bmp"});
    TRegistry registry(store);
    ASSERT_TRUE(registry.OpenKey(kSettingsKey, false));
    // The file's folder has replaced the stored source folder, and that folder is what the close
    // writes.
    EXPECT_EQ(registry.ReadString("DossierDepart"), pictures);
}

} // namespace
} // namespace vermaline::gui::test
