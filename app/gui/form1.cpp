/*
 * The main window: it builds its controls in groups, lays them out, and wires most signals through
 * Guarded, so that an exception becomes a message box instead of leaving the event loop. A choice
 * of drive, folder or filter flows down to the file list; clicking a file, or reaching it by key,
 * loads it into picture_ and shows a preview, animated when TPreviewAnimation accepts it. batch_
 * runs the conversion, and the methods under its heading give it the selected files, folders and
 * options and take back its progress, status and results. Settings are loaded on the first showing
 * and saved on close, which waits for a running batch to stop first.
 */
#include "app/gui/form1.h"

#include <algorithm>
#include <thread>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QColorDialog>
#include <QComboBox>
#include <QIcon>
#include <QCoreApplication>
#include <QDir>
#include <QBoxLayout>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>

#include "app/drawing_step.h"
#include "app/gui/application_icon.h"
#include "app/gui/bitmap_image.h"
#include "app/gui/directory_list_box.h"
#include "app/gui/drive_combo_box.h"
#include "app/gui/file_list_box.h"
#include "app/gui/filter_combo_box.h"
#include "app/gui/form2.h"
#include "app/gui/form3.h"
#include "app/gui/form4.h"
#include "app/gui/form5.h"
#include "app/gui/form_settings.h"
#include "app/gui/guarded_handler.h"
#include "app/gui/hint.h"
#include "app/gui/opened_paths.h"
#include "app/gui/path_edit.h"
#include "app/gui/preview_image.h"
#include "app/gui/radio_group.h"
#include "app/gui/registered_images.h"
#include "app/gui/texts.h"

namespace vermaline::gui {

using namespace texts;

namespace {

// Sets the object name and hands the widget back, so creating, naming and storing fit in one
// expression; ArrangeControls finds the widgets kept in no member, the group boxes and labels, by
// these names.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// Conversions between the UTF-8 strings of the code outside the GUI and Qt's strings.
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

std::string Utf8(const QString& text) { return text.toStdString(); }

} // namespace

TForm1::TForm1()
    : QWidget(nullptr, Qt::Window),
      BatchJobs(std::max(1u, std::thread::hardware_concurrency())) {
    setObjectName("Form1");
    setWindowTitle(kForm1Caption);
    setWindowIcon(ApplicationIcon());
    // Where that family is missing Qt substitutes another one, and FitToFont sizes the window for
    // whatever font results.
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    setFont(font);

    // The controls must exist before ArrangeControls places them, and FitToFont needs the layout
    // ArrangeControls builds (without one it returns at once).
    CreateSourceControls();
    CreateDestinationControls();
    CreateSizeControls();
    CreateOutputControls();
    ArrangeControls();
    FitToFont();
    // Files and folders dropped anywhere on the window open as the program's arguments do.
    setAcceptDrops(true);

    // The error box, the problem report and the stop question go through these replaceable
    // functions instead of calling QMessageBox where they are needed.
    ShowErrorMessage = [this](const QString& message) { QMessageBox::critical(this, kApplicationName, message); };
    ShowProblemsMessage = [this](const QString& text) {
        QMessageBox box(QMessageBox::Warning, kApplicationName, kProblems, QMessageBox::Ok, this);
        box.setDetailedText(text);
        // The box shows the first ten lines (sections 0 to 9) and keeps the whole list under its
        // details.
        box.setInformativeText(text.section('\n', 0, 9));
        box.exec();
    };
    AskStopConversion = [this] {
        return QMessageBox::question(this, kApplicationName, kAskStop, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
}

TForm1::~TForm1() = default;

void TForm1::CreateSourceControls() {
    // The group box is kept in no member; ArrangeControls finds it again by the name "GroupBox1".
    auto* group = Named(new QGroupBox(kSourceGroup, this), "GroupBox1");

    DriveComboBox1 = Named(new TDriveComboBox(group), "DriveComboBox1");
    DirectoryListBox1 = Named(new TDirectoryListBox(group), "DirectoryListBox1");
    // The path field works on the folder list it is given; a rejected typed path is reported in
    // the status bar after kNoSuchFolder.
    Edit4 = Named(new TPathEdit(*DirectoryListBox1, group), "Edit4");
    Edit4->OnRejected = [this](const QString& typed) { ShowStatus(kNoSuchFolder + Utf8(typed)); };
    SetHint(DirectoryListBox1, kSourceFolderHint, THintDisplay::hdShown);
    FileListBox1 = Named(new TFileListBox(group), "FileListBox1");
    SetHint(FileListBox1, kSourceFilesHint, THintDisplay::hdStored);
    // "All images" with the registered images' mask comes first, then the fixed source filters;
    // applyFilter relies on that order when it treats index 0 as every image.
    FilterComboBox1 = Named(new TFilterComboBox(QString::fromUtf8(kAllImages) + "|" + RegisteredImagesMask() + "|" +
                                                    QString::fromUtf8(kSourceFilter),
                                                group),
                            "FilterComboBox1");
    CheckBox6 = Named(new QCheckBox(kSubfolders, group), "CheckBox6");
    SetHint(CheckBox6, kSubfoldersHint, THintDisplay::hdShown);

    // The drive list drives the folder list, which drives the file list; the filter sets its mask.
    DirectoryListBox1->OnChange = [this](const QString& folder) {
        // The follow-ups share one guard: if the file list's SetDirectory throws, the drive list
        // and path field are left as they were.
        RunGuarded([&] {
            FileListBox1->SetDirectory(folder);
            DriveComboBox1->SetDriveOf(folder);
            Edit4->ShowFolder();
        }, [this](const std::string& message) { ShowError(message); });
    };
    // "Toutes les images" also lists the files without an extension that the picture container
    // reads by their content.
    const auto applyFilter = [this] {
        // Only the first filter entry passes RecognisedByContent; the others pass nullptr, and
        // files without an extension then show only under a "*" mask.
        FileListBox1->SetMask(FilterComboBox1->Mask(), FilterComboBox1->currentIndex() == 0 ? RecognisedByContent : nullptr);
    };
    applyFilter();
    // The first listing is done by hand: the folder list chose its folder in its constructor,
    // before OnChange was set, so no change was reported.
    FileListBox1->SetDirectory(DirectoryListBox1->Directory());
    DriveComboBox1->SetDriveOf(DirectoryListBox1->Directory());
    connect(FilterComboBox1, &QComboBox::currentIndexChanged, this,
            Guarded(applyFilter));
    connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, Guarded([this] { DriveComboBox1Change(); }));
    // A single click loads the preview too, whatever the handler's name says.
    connect(FileListBox1, &QListWidget::itemClicked, this, Guarded([this] { FileListBox1DblClick(); }));
    // The arrow keys, Home, End and typed letters show the file they move to, as a click does.
    FileListBox1->OnKeyMovedCurrent = Guarded([this] { FileListBox1DblClick(); });
}

void TForm1::CreateDestinationControls() {
    auto* group = Named(new QGroupBox(kDestinationGroup, this), "GroupBox2");
    DriveComboBox2 = Named(new TDriveComboBox(group), "DriveComboBox2");
    DirectoryListBox2 = Named(new TDirectoryListBox(group), "DirectoryListBox2");
    Edit5 = Named(new TPathEdit(*DirectoryListBox2, group), "Edit5");
    Edit5->OnRejected = [this](const QString& typed) { ShowStatus(kNoSuchFolder + Utf8(typed)); };
    SetHint(DirectoryListBox2, kDestinationFolderHint, THintDisplay::hdShown);
    // As on the source side, the drive list is set by hand once, since the folder list chose its
    // folder before OnChange existed.
    DriveComboBox2->SetDriveOf(DirectoryListBox2->Directory());
    DirectoryListBox2->OnChange = [this](const QString& folder) {
        RunGuarded([&] {
            DriveComboBox2->SetDriveOf(folder);
            Edit5->ShowFolder();
        }, [this](const std::string& message) { ShowError(message); });
    };
    connect(DriveComboBox2, &QComboBox::currentIndexChanged, this,
            Guarded([this] { DirectoryListBox2->SetDirectory(DriveComboBox2->Drive()); }));

    Image1 = Named(new TPreviewImage(this), "Image1");
    Image1->setMinimumSize(169, 169);
    Image1->setAlignment(Qt::AlignCenter);
    // Scaled contents stretch the picture to the label; CheckBox1 toggles this and starts checked
    // to match.
    Image1->setScaledContents(true);
    SetHint(Image1, kPreviewHint, THintDisplay::hdStored);

    BitBtn2 = Named(new QPushButton(kConvert, this), "BitBtn2");
    SetHint(BitBtn2, kConvertHint, THintDisplay::hdShown);
    BitBtn1 = Named(new QPushButton(kClose, this), "BitBtn1");
    SetHint(BitBtn1, kCloseHint, THintDisplay::hdShown);
    connect(BitBtn2, &QPushButton::clicked, this, Guarded([this] { BitBtn2Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
}

void TForm1::CreateSizeControls() {
    auto* group = Named(new QGroupBox(kSizeGroup, this), "GroupBox3");
    RadioButton1 = Named(new QRadioButton(kSameSize, group), "RadioButton1");
    SetHint(RadioButton1, kSameSizeHint, THintDisplay::hdShown);
    RadioButton2 = Named(new QRadioButton(kProportional, group), "RadioButton2");
    SetHint(RadioButton2, kProportionalHint, THintDisplay::hdShown);
    RadioButton3 = Named(new QRadioButton(kFixed, group), "RadioButton3");
    SetHint(RadioButton3, kFixedHint, THintDisplay::hdShown);
    // Same size is the starting mode, so all three number fields start disabled below.
    RadioButton1->setChecked(true);

    // Edit1 holds the percentage for proportional size, Edit2 and Edit3 the width and height for
    // fixed size; Options passes their text on unparsed.
    Edit1 = Named(new QLineEdit("100", group), "Edit1");
    Named(new QLabel(kPercentSign, group), "Label1");
    Edit2 = Named(new QLineEdit(group), "Edit2");
    SetHint(Edit2, kWidthHint, THintDisplay::hdStored);
    Named(new QLabel(kTimes, group), "Label2");
    Edit3 = Named(new QLineEdit(group), "Edit3");
    SetHint(Edit3, kHeightHint, THintDisplay::hdStored);
    for (QLineEdit* edit : {Edit1, Edit2, Edit3}) edit->setEnabled(false);
    CheckBox4 = Named(new QCheckBox(kFit, group), "CheckBox4");
    SetHint(CheckBox4, kFitHint, THintDisplay::hdShown);
    CheckBox5 = Named(new QCheckBox(kNoEnlarge, group), "CheckBox5");
    SetHint(CheckBox5, kNoEnlargeHint, THintDisplay::hdShown);

    connect(RadioButton1, &QRadioButton::clicked, this, Guarded([this] { RadioButton1Click(); }));
    connect(RadioButton2, &QRadioButton::clicked, this, Guarded([this] { RadioButton2Click(); }));
    connect(RadioButton3, &QRadioButton::clicked, this, Guarded([this] { RadioButton3Click(); }));
}

void TForm1::CreateOutputControls() {
    // Two columns of colour items; the palette row goes into cell (2, 1) of the group's grid, so
    // the radio group's layout must be a QGridLayout with that cell free.
    RadioGroup1 = Named(new TRadioGroup(kColoursGroup, Items(kColourItems), this, 2),
                        "RadioGroup1");
    RadioGroup1->SetItemIndex(0);
    // The colour items leave the last cell of their second column free for the palette choice.
    auto* palette = new QWidget(RadioGroup1);
    auto* paletteRow = new QHBoxLayout(palette);
    paletteRow->setContentsMargins(0, 0, 0, 0);
    paletteRow->setSpacing(4);
    paletteRow->addWidget(Named(new QLabel(kPalette, palette), "Label5"));
    ComboBox2 = Named(new QComboBox(palette), "ComboBox2");
    ComboBox2->addItems(Items(kPaletteItems));
    SetHint(ComboBox2, kPaletteHint, THintDisplay::hdShown);
    paletteRow->addWidget(ComboBox2, 1);
    static_cast<QGridLayout*>(RadioGroup1->layout())->addWidget(palette, 2, 1);

    CheckBox1 = Named(new QCheckBox(kScale, this), "CheckBox1");
    // Starts checked to match Image1's scaled contents, set when the preview was created.
    CheckBox1->setChecked(true);
    SetHint(CheckBox1, kScaleHint, THintDisplay::hdStored);
    CheckBox2 = Named(new QCheckBox(kVisualise, this), "CheckBox2");
    SetHint(CheckBox2, kVisualiseHint, THintDisplay::hdStored);
    CheckBox3 = Named(new QCheckBox(kDelete, this), "CheckBox3");
    SetHint(CheckBox3, kDeleteHint, THintDisplay::hdStored);
    connect(CheckBox1, &QCheckBox::clicked, this, Guarded([this] { CheckBox1Click(); }));

    Named(new QLabel(kFormat, this), "Label3");
    FilterComboBox2 = Named(new TFilterComboBox(kOutputFilter, this), "FilterComboBox2");
    SetHint(FilterComboBox2, kFormatHint, THintDisplay::hdShown);
    BitBtn4 = Named(new QPushButton(kOptions, this), "BitBtn4");
    SetHint(BitBtn4, kOptionsHint, THintDisplay::hdShown);
    connect(BitBtn4, &QPushButton::clicked, this, Guarded([this] { BitBtn4Click(); }));
    // Changing the format enables the options button only for formats that OptionsDialog maps to a
    // dialog.
    connect(FilterComboBox2, &QComboBox::currentIndexChanged, this, [this] { UpdateOptionsButton(); });

    Named(new QLabel(kIfExists, this), "Label4");
    ComboBox1 = Named(new QComboBox(this), "ComboBox1");
    ComboBox1->addItems(Items(kIfExistsItems));
    SetHint(ComboBox1, kIfExistsHint, THintDisplay::hdShown);
    BitBtn3 = Named(new QPushButton(kBackground, this), "BitBtn3");
    SetHint(BitBtn3, kBackgroundHint, THintDisplay::hdShown);
    // Gives the button its swatch for the starting colour; BitBtn3 must exist by then.
    SetBackground(background_);
    connect(BitBtn3, &QPushButton::clicked, this, Guarded([this] { BitBtn3Click(); }));

    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    // kProgressMax is the full bar; ShowProgress pins every position into 0 to kProgressMax.
    ProgressBar1->setRange(0, kProgressMax);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    SetHint(ProgressBar1, kProgressHint, THintDisplay::hdShown);

    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
}

// The controls keep the order and the proportions of the original 518 x 440 window, whose
// font was 11 pixels of MS Sans Serif; layouts give each control at least the room its
// captions need in the font actually used, so that nothing overlaps when that font is wider or
// taller (FitToFont grows the window when needed).
void TForm1::ArrangeControls() {
    // A vertical box with 4 pixels between its items, used for the two columns of the window.
    const auto column = [] {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        return box;
    };
    auto* source = new QVBoxLayout(findChild<QGroupBox*>("GroupBox1"));
    source->setContentsMargins(8, 2, 8, 6);
    source->setSpacing(2);
    // The path fields sit beside the drive lists, above the folder lists, in the room the
    // mount points leave: the window keeps its size.
    const auto driveAndPath = [](QComboBox* drive, QLineEdit* path) {
        // An ignored width lets the drive list shrink to its share of the row (1 part in 4)
        // instead of widening the row to its longest item; FitToFont still gives it a minimum.
        drive->setSizePolicy(QSizePolicy::Ignored, drive->sizePolicy().verticalPolicy());
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(drive, 1);
        row->addWidget(path, 3);
        return row;
    };
    source->addLayout(driveAndPath(DriveComboBox1, Edit4));
    // Tab goes through them as they are shown: drive, path, folders.
    setTabOrder(DriveComboBox1, Edit4);
    setTabOrder(Edit4, DirectoryListBox1);
    setTabOrder(DriveComboBox2, Edit5);
    setTabOrder(Edit5, DirectoryListBox2);
    for (QWidget* w : std::initializer_list<QWidget*>{DirectoryListBox1, FileListBox1, FilterComboBox1, CheckBox6})
        source->addWidget(w);
    // Of the height the source group gets, the folder list takes 3 parts and the file list 4: 70
    // extra pixels go 30 and 40.
    source->setStretchFactor(DirectoryListBox1, 3);
    source->setStretchFactor(FileListBox1, 4);

    auto* destination = new QVBoxLayout(findChild<QGroupBox*>("GroupBox2"));
    destination->setContentsMargins(8, 2, 8, 6);
    destination->setSpacing(2);
    destination->addLayout(driveAndPath(DriveComboBox2, Edit5));
    destination->addWidget(DirectoryListBox2, 1);

    auto* size = new QGridLayout(findChild<QGroupBox*>("GroupBox3"));
    size->setContentsMargins(8, 2, 8, 4);
    size->setHorizontalSpacing(4);
    size->setVerticalSpacing(2);
    size->addWidget(RadioButton1, 0, 0);
    size->addWidget(RadioButton2, 1, 0);
    size->addWidget(Edit1, 1, 1);
    size->addWidget(findChild<QLabel*>("Label1"), 1, 2);
    size->addWidget(RadioButton3, 2, 0);
    size->addWidget(Edit2, 2, 1);
    size->addWidget(findChild<QLabel*>("Label2"), 2, 2);
    size->addWidget(Edit3, 2, 3);
    // The two check boxes span all five columns; column 4 is otherwise empty and stretches,
    // keeping the fields and labels packed to the left.
    size->addWidget(CheckBox4, 3, 0, 1, 5);
    size->addWidget(CheckBox5, 4, 0, 1, 5);
    size->setColumnStretch(4, 1);

    auto* checks = new QHBoxLayout;
    checks->setSpacing(4);
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3}) checks->addWidget(c, 1);

    QVBoxLayout* left = column();
    left->addWidget(findChild<QGroupBox*>("GroupBox1"), 1);
    left->addWidget(findChild<QGroupBox*>("GroupBox3"));
    left->addWidget(RadioGroup1);
    left->addLayout(checks);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(7);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    auto* preview = new QHBoxLayout;
    preview->setSpacing(6);
    preview->addWidget(Image1, 1);
    preview->addLayout(buttons);

    // The destination folders and the preview share the height the window is given.
    QVBoxLayout* right = column();
    right->addWidget(findChild<QGroupBox*>("GroupBox2"), 1);
    right->addLayout(preview, 1);
    right->addWidget(findChild<QLabel*>("Label3"));
    auto* format = new QHBoxLayout;
    format->setSpacing(4);
    format->addWidget(FilterComboBox2, 1);
    format->addWidget(BitBtn4);
    right->addLayout(format);
    right->addWidget(findChild<QLabel*>("Label4"));
    auto* existing = new QHBoxLayout;
    existing->setSpacing(4);
    existing->addWidget(ComboBox1, 1);
    existing->addWidget(BitBtn3);
    right->addLayout(existing);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(8);
    // Stretch factors 250 and 244 share extra width in the ratio of the two columns' minimum
    // widths set in FitToFont.
    columns->addLayout(left, 250);
    columns->addLayout(right, 244);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 4);
    body->setSpacing(6);
    body->addLayout(columns, 1);
    body->addWidget(ProgressBar1);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addLayout(body, 1);
    // The status bar sits outside the body's margins, along the bottom edge of the window.
    window->addWidget(StatusBar1);
}

void TForm1::FitToFont() {
    if (!layout()) return;
    const QFontMetrics metrics(font());
    // A 13-pixel font gives 15 per row, so the file list needs at least 4 x 15 + 4 = 64 pixels.
    const int line = metrics.height() + 2;   // a list row
    // The lists show a few rows at least; the fields hold a few digits; the buttons their caption.
    DirectoryListBox1->setMinimumHeight(3 * line + 4);
    FileListBox1->setMinimumHeight(4 * line + 4);
    DirectoryListBox2->setMinimumHeight(5 * line + 4);
    // Room for five zeros plus 10 pixels of frame, never narrower than 40 or 44 pixels.
    const int digits = metrics.horizontalAdvance("00000") + 10;
    Edit1->setFixedWidth(std::max(40, digits));
    Edit2->setFixedWidth(std::max(44, digits));
    Edit3->setFixedWidth(std::max(44, digits));
    for (QPushButton* b : {BitBtn2, BitBtn1}) b->setMinimumWidth(std::max(69, b->sizeHint().width()));
    ProgressBar1->setFixedHeight(std::max(16, metrics.height() + 2));
    // A drive list shows the start of a mount point; a path field is no taller than the drive
    // list beside it.
    for (auto [drive, path] : {std::pair<QComboBox*, QLineEdit*>{DriveComboBox1, Edit4}, {DriveComboBox2, Edit5}}) {
        drive->setMinimumWidth(metrics.horizontalAdvance("/media") + 30);
        // The path field's height is fixed to the drive list's size hint, so the two line up in
        // their row.
        path->setFixedHeight(drive->sizeHint().height());
    }
    for (QWidget* list : std::initializer_list<QWidget*>{DirectoryListBox1, FileListBox1, DirectoryListBox2})
        list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // The two columns' widths in the original window.
    findChild<QGroupBox*>("GroupBox1")->setMinimumWidth(250);
    findChild<QGroupBox*>("GroupBox2")->setMinimumWidth(244);
    layout()->invalidate();
    // Invalidating and then activating makes totalMinimumSize reflect the minimums just set, not a
    // cached result.
    layout()->activate();
    // The window starts at its minimum size, and grows with it when the font grows.
    const QSize minimum = layout()->totalMinimumSize().expandedTo(QSize(518, 440));
    setMinimumSize(minimum);
    // A shown window only grows when it must, keeping a size the user chose; a hidden one is set
    // to the minimum, 518 x 440 when the font needs no more.
    resize(isVisible() ? size().expandedTo(minimum) : minimum);
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A font change refits the window; before ArrangeControls has made a layout, FitToFont returns
    // at once.
    if (event->type() == QEvent::FontChange) FitToFont();
}

void TForm1::CentreOnScreen() {
    // Centres on the first showing only; later showings leave the window where the user put it.
    if (centred_) return;
    centred_ = true;
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The frame size includes the title bar and borders, so the whole window is centred, not
        // just its contents.
        const QSize frame = frameGeometry().size();
        move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
    }
}

std::function<void()> TForm1::Guarded(std::function<void()> handler) {
    // The handler is moved into the returned closure, so it lives as long as the connection that
    // holds the closure.
    return [this, handler = std::move(handler)] {
        RunGuarded(handler, [this](const std::string& message) { ShowError(message); });
    };
}

void TForm1::SetOptionDialogs(TForm2* form2, TForm3* form3, TForm4* form4, TForm5* form5) {
    form2_ = form2;
    form3_ = form3;
    form4_ = form4;
    form5_ = form5;
    // The options button can only be set once the dialogs are known, since OptionsDialog returns
    // these pointers.
    UpdateOptionsButton();
}

// ---- Handlers

void TForm1::DriveComboBox1Change() { DirectoryListBox1->SetDirectory(DriveComboBox1->Drive()); }

void TForm1::FileListBox1DblClick() {
    QListWidgetItem* item = FileListBox1->currentItem();
    if (!item) return;
    // The file list holds bare names; the path is its folder joined with the name.
    const std::string path = Utf8(QDir(FileListBox1->Directory()).filePath(item->text()));
    try {
        LoadPicture(path);
        // With "Fixe" the fields hold the size the user wants for every file.
        if (!RadioButton3->isChecked()) {
            Edit2->setText(QString::number(picture_.Width()));
            Edit3->setText(QString::number(picture_.Height()));
        }
    } catch (const std::exception& error) {
        // A box here would also swallow the user's next click: the preview area says it.
        ShowPreviewError(Utf8(item->text()) + " : " + error.what());
    }
}

void TForm1::CheckBox1Click() {
    Image1->setScaledContents(CheckBox1->isChecked());
    // Redraws so that the new scaling shows at once.
    ShowPreview();
}

// Proportional wins, then fixed; with neither checked the mode is same size.
TSizeMode TForm1::SizeMode() const {
    return RadioButton2->isChecked()   ? TSizeMode::smProportional
           : RadioButton3->isChecked() ? TSizeMode::smFixed
                                       : TSizeMode::smSame;
}

// Checking a radio button from code emits no clicked signal, so the matching click handler is
// called by hand to set which fields are enabled.
void TForm1::SetSizeMode(TSizeMode mode) {
    switch (mode) {
    case TSizeMode::smProportional:
        RadioButton2->setChecked(true);
        RadioButton2Click();
        break;
    case TSizeMode::smFixed:
        RadioButton3->setChecked(true);
        RadioButton3Click();
        break;
    default:
        RadioButton1->setChecked(true);
        RadioButton1Click();
        break;
    }
}

void TForm1::RadioButton1Click() {
    Edit2->setEnabled(false);
    Edit3->setEnabled(false);
    Edit1->setEnabled(false);
}

void TForm1::RadioButton2Click() {
    Edit1->setEnabled(true);
    Edit2->setEnabled(false);
    Edit3->setEnabled(false);
}

void TForm1::RadioButton3Click() {
    Edit1->setEnabled(false);
    Edit2->setEnabled(true);
    Edit3->setEnabled(true);
}

void TForm1::BitBtn2Click() {
    // While a batch runs, this button is the stop button (SetConverting relabels it); it stays
    // disabled until SetConverting enables it again, so a stop is asked once.
    if (batch_.Running()) {
        batch_.RequestStop();
        BitBtn2->setEnabled(false);   // the files in progress end the batch
        return;
    }
    batch_.Start();
}

void TForm1::BitBtn1Click() { close(); }

void TForm1::BitBtn4Click() {
    // The format list's index is cast straight to TOutputFormat, so its entries must follow that
    // enumeration's order; a format without a dialog opens nothing.
    if (TOptionDialog* dialog = OptionsDialog(static_cast<TOutputFormat>(FilterComboBox2->currentIndex())))
        dialog->exec();
}

void TForm1::UpdateOptionsButton() {
    BitBtn4->setEnabled(OptionsDialog(static_cast<TOutputFormat>(FilterComboBox2->currentIndex())) != nullptr);
}

void TForm1::BitBtn3Click() {
    // Only the low 24 bits of the colour are kept; the dialog's result is masked to them, dropping
    // its alpha.
    const QColor chosen = QColorDialog::getColor(QColor(QRgb(background_)), this, kBackgroundDialog);
    if (chosen.isValid()) SetBackground(chosen.rgb() & 0xFFFFFF);
}

void TForm1::SetBackground(uint32_t colour) {
    // Masking here too keeps background_ at 24 bits whatever the caller passes: 0xFF336699 becomes
    // 0x336699.
    background_ = colour & 0xFFFFFF;
    // The button shows the colour as a small square before its caption.
    QPixmap swatch(12, 12);
    swatch.fill(QColor(QRgb(background_)));
    BitBtn3->setIcon(QIcon(swatch));
}

// Loads the stored settings of the main window and the four dialogs; SetOptionDialogs must have
// run first, as the dialog pointers are dereferenced.
void TForm1::FormCreate() { LoadFormSettings(*this, *form2_, *form3_, *form4_, *form5_); }

void TForm1::FormClose(QCloseEvent* event) {
    if (batch_.Running()) {
        // Closed during a conversion: either it goes on, or it stops after the files in
        // progress (each complete or not written at all) and the window closes then.
        event->ignore();
        // A close while a stop is already pending does nothing more, and a No leaves the batch
        // going.
        if (closeAfterBatch_ || !AskStopConversion()) return;
        // The window then closes from BatchEnded, once the files in progress are done.
        closeAfterBatch_ = true;
        batch_.RequestStop();
        BitBtn2->setEnabled(false);
        return;
    }
    // A failure to save the settings keeps the window open and is reported, so the user learns of
    // it before leaving.
    try {
        SaveFormSettings(*this, *form2_, *form3_, *form4_, *form5_);
        event->accept();
    } catch (const std::exception& error) {
        ShowError(error.what());
        event->ignore();
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    CentreOnScreen();
    // Only the first showing after start-up loads the settings. Loading again whenever the
    // window comes back (a dialog of the batch closing, a return from another program) would
    // put the stored folders and options back over the ones chosen since: during a batch, the
    // destination would jump back to the stored folder and files would go where the user no
    // longer points.
    if (settingsLoaded_) return;
    settingsLoaded_ = true;
    FormCreate();
}

void TForm1::closeEvent(QCloseEvent* event) { FormClose(event); }

void TForm1::OpenPaths(const QStringList& paths) {
    // OpenedPaths gives the folder to open and the names to select in it; with no folder, nothing
    // changes.
    const TOpenedPaths opened = OpenedPaths(paths);
    if (opened.Folder.isEmpty()) return;
    if (DirectoryListBox1->Directory() == opened.Folder)
        FileListBox1->Update();   // the same folder: a file dropped from elsewhere may be new in it
    else
        DirectoryListBox1->SetDirectory(opened.Folder);
    const auto listed = [this](const QString& name) {
        // Names are matched exactly, case included.
        return !FileListBox1->findItems(name, Qt::MatchFixedString | Qt::MatchCaseSensitive).isEmpty();
    };
    // A file that the chosen filter hides brings back the first entry, every image.
    if (!std::all_of(opened.Files.begin(), opened.Files.end(), listed)) FilterComboBox1->setCurrentIndex(0);

    FileListBox1->clearSelection();
    QListWidgetItem* first = nullptr;
    // Files that are still not listed are skipped; the first one found becomes current and is
    // previewed.
    for (const QString& name : opened.Files) {
        const QList<QListWidgetItem*> items = FileListBox1->findItems(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (items.isEmpty()) continue;
        items.front()->setSelected(true);
        if (!first) first = items.front();
    }
    if (!first) return;
    // NoUpdate makes it current without replacing the selection just built.
    FileListBox1->setCurrentItem(first, QItemSelectionModel::NoUpdate);
    FileListBox1->scrollToItem(first);
    FileListBox1DblClick();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // The drag is accepted only when it carries at least one local path, so any other drop shows
    // as refused.
    if (event->mimeData() && !LocalPaths(*event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    if (!event->mimeData()) return;
    const QStringList paths = LocalPaths(*event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    // An error while opening the dropped paths is shown as a message instead of escaping the drop
    // handler.
    RunGuarded([&] { OpenPaths(paths); }, [this](const std::string& message) { ShowError(message); });
}

// ---- Preview

void TForm1::LoadPicture(const std::string& path) {
    picture_.LoadFromFile(path);
    PrepareForDrawing(picture_);
    // previewName_ changes only after loading and preparing succeed; ShowPreview's error message
    // uses it.
    previewName_ = Utf8(QFileInfo(QString::fromStdString(path)).fileName());
    ShowPreview();
}

void TForm1::ShowPreview() {
    TGraphic* graphic = picture_.Graphic();
    // With nothing loaded yet, the preview stays as it is.
    if (!graphic) return;
    try {
        // The animation player is made on first use and reused; when Start takes the graphic it
        // drives the label, otherwise a still image is drawn.
        if (!animation_) animation_ = std::make_unique<TPreviewAnimation>(*Image1);
        if (animation_->Start(picture_.SharedGraphic())) return;
        Image1->setPixmap(QPixmap::fromImage(ToQImage(*graphic)));
    } catch (const std::exception& error) {
        // Data that stops early may only show when drawn: the preview says so, like a file
        // that cannot be read at all.
        ShowPreviewError(previewName_ + " : " + error.what());
    }
}

// ---- The batch's view of the window

std::vector<std::string> TForm1::SelectedEntries() {
    std::vector<std::string> entries;
    // Selected names come in list order, not in the order they were selected.
    for (int i = 0; i < FileListBox1->count(); ++i)
        if (QListWidgetItem* item = FileListBox1->item(i); item->isSelected()) entries.push_back(Utf8(item->text()));
    return entries;
}
// The source folder is the file list's own folder, the one its entries were read from.
std::string TForm1::SourceFolder() { return Utf8(FileListBox1->Directory()); }
std::string TForm1::DestinationFolder() { return Utf8(DirectoryListBox2->Directory()); }

void TForm1::Post(std::function<void()> call) {
    // Queued, so the call runs later from the window's event loop under the same error guard as a
    // handler, even when posted from the window's own code.
    QMetaObject::invokeMethod(this, [this, call = std::move(call)] {
        RunGuarded(call, [this](const std::string& message) { ShowError(message); });
    }, Qt::QueuedConnection);
}

void TForm1::SetConverting(bool converting) {
    BitBtn2->setText(converting ? kStop : kConvert);
    // Enabled every time, undoing the disable after a stop request; Close stays off while
    // converting.
    BitBtn2->setEnabled(true);
    BitBtn1->setEnabled(!converting);
    if (converting)
        setCursor(Qt::BusyCursor);   // the arrow with an hourglass
    else
        unsetCursor();
}

// Positions out of range are pinned: -5 shows an empty bar and kProgressMax + 10 a full one.
void TForm1::ShowProgress(int position) { ProgressBar1->setValue(std::clamp(position, 0, kProgressMax)); }

void TForm1::ShowStatus(const std::string& text) { StatusBar1->showMessage(Text(text)); }

int TForm1::FormatIndex() { return FilterComboBox2->currentIndex(); }

// Both metafile formats share the metafile dialog; the other formats have none, which disables the
// options button.
TOptionDialog* TForm1::OptionsDialog(TOutputFormat format) const {
    switch (format) {
    case TOutputFormat::ofJpeg: return form2_;
    case TOutputFormat::ofGif: return form3_;
    case TOutputFormat::ofPng: return form5_;
    case TOutputFormat::ofWindowsMetafile:
    case TOutputFormat::ofEnhancedMetafile: return form4_;
    default: return nullptr;
    }
}

bool TForm1::ShowOptionsDialog(TOutputFormat format) {
    TOptionDialog* dialog = OptionsDialog(format);
    // A format without a dialog gives false without asking anything.
    return dialog && dialog->Ask();
}

bool TForm1::Visualise() { return CheckBox2->isChecked(); }

bool TForm1::IncludeSubfolders() { return CheckBox6->isChecked(); }

void TForm1::ShowConverted(std::shared_ptr<TGraphic> graphic) {
    // Any running animation is stopped first so that its frames do not replace the converted
    // picture.
    if (animation_) animation_->Stop();
    Image1->setPixmap(QPixmap::fromImage(ToQImage(*graphic)));
}

void TForm1::ShowProblems(const std::vector<TFileReport>& problems) {
    QStringList lines;
    for (const TFileReport& report : problems) {
        // A failed file gives one line with its message and each warning one more, all prefixed
        // with the source: a failed file with two warnings gives three lines.
        if (report.Failed) lines << Text(report.Source + " : " + report.Message);
        for (const std::string& warning : report.Warnings) lines << Text(report.Source + " : " + kWarning + " : " + warning);
    }
    ShowProblemsMessage(lines.join('\n'));
}

void TForm1::BatchEnded() {
    // Set by FormClose when the user closed during a batch; it is cleared before close() so that
    // the pending close is carried out once.
    if (closeAfterBatch_) {
        closeAfterBatch_ = false;
        close();
    }
}

TConversionOptions TForm1::Options() {
    // Gathers the settings of one conversion from the controls and from each dialog that has been
    // set.
    TConversionOptions options;
    options.FormatIndex = FilterComboBox2->currentIndex();
    options.Size.Mode = SizeMode();
    options.Size.Percent = Utf8(Edit1->text());
    options.Size.Width = Utf8(Edit2->text());
    options.Size.Height = Utf8(Edit3->text());
    options.ColorIndex = RadioGroup1->ItemIndex();
    // Palette entry 1 is the fixed palette; any other index, -1 for none included, is the
    // optimised one.
    options.Palette = ComboBox2->currentIndex() == 1 ? TPaletteChoice::pcFixed : TPaletteChoice::pcOptimized;
    if (form2_) options.Jpeg = form2_->Options();
    if (form3_) options.Gif = form3_->Options();
    // The quantizer, chosen in the GIF dialog, builds the optimised palettes of every output.
    if (form3_) options.Quantizer = form3_->Quantizer();
    if (form4_) options.Metafile = form4_->Options();
    if (form5_) options.Png = form5_->Options();
    // "Effacer" puts the sources in the desktop trash, so that a mistake can be undone.
    options.Disposal = CheckBox3->isChecked() ? TSourceDisposal::sdTrash : TSourceDisposal::sdKeep;
    options.Size.Fit = CheckBox4->isChecked();
    options.Size.NoEnlarge = CheckBox5->isChecked();
    // No entry (-1) counts as the first choice; other indices are cast to TIfExists, so the list
    // must follow its order.
    options.IfExists = static_cast<TIfExists>(std::max(0, ComboBox1->currentIndex()));
    options.Background = background_;
    return options;
}

void TForm1::ShowError(const std::string& message) { ShowErrorMessage(Text(message)); }

void TForm1::ShowPreviewError(const std::string& message) {
    // The preview label holds the message as wrapped text in place of a picture, and the status
    // bar repeats it.
    if (animation_) animation_->Stop();
    Image1->clear();
    Image1->setWordWrap(true);
    Image1->setText(Text(message));
    ShowStatus(message);
}

} // namespace vermaline::gui
