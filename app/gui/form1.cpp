#include "app/gui/form1.h"

#include <algorithm>
#include <thread>

#include <QCheckBox>
#include <QCloseEvent>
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
#include "app/gui/radio_group.h"

namespace vermaline::gui {

const char* const kSourceFilter =
    "Toutes les Images|*.*|Images Bitmap|*.bmp;*.dib;*.rle|Images JPEG|*.jpg;*.jpeg;*.jpe|Images "
    "Compuserve|*.gif|Images ZSoft|*.pcx;*.pcc|MetaFichier Windows|*.wmf;*.emf|Images TIFF|*.tif;*.tiff|Images "
    "TrueVision|*.tga;*.vst;*.icb;*.vda;*.win|Kodak Photo-CD|*.pcd|Images Portable pixel|*.ppm;*.pgm;*.pbm|Images "
    "Photoshop|*.psd;*.pdd|Images Paint Shop Pro|*.psp|Images PNG|*.png";
const char* const kOutputFilter =
    "Image Bitmap|*.bmp|Image JPEG|*.jpg|MetaFichier Windows|*.wmf|MetaFichier amélioré|*.emf|Image "
    "GIF|*.gif|Image TIFF|*.tif|Image TrueVision|*.tga|Image PNG|*.png";

namespace {

template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

const char* const kProblemsCaption = "Certains fichiers n'ont pas été convertis, ou l'ont été avec des avertissements :";
const char* const kAskStop = "Arrêter la conversion ?";
std::string Utf8(const QString& text) { return text.toStdString(); }

} // namespace

TForm1::TForm1()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      BatchJobs(std::max(1u, std::thread::hardware_concurrency())) {
    setObjectName("Form1");
    setWindowTitle("Vermaline 2.1");
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    setFont(font);

    CreateSourceControls();
    CreateDestinationControls();
    CreateSizeControls();
    CreateOutputControls();
    ArrangeControls();
    FitToFont();

    ShowErrorMessage = [this](const QString& message) { QMessageBox::critical(this, "Vermaline", message); };
    ShowProblemsMessage = [this](const QString& text) {
        QMessageBox box(QMessageBox::Warning, "Vermaline", kProblemsCaption, QMessageBox::Ok, this);
        box.setDetailedText(text);
        box.setInformativeText(text.section('\n', 0, 9));
        box.exec();
    };
    AskStopConversion = [this] {
        return QMessageBox::question(this, "Vermaline", kAskStop, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
}

TForm1::~TForm1() = default;

void TForm1::CreateSourceControls() {
    auto* group = Named(new QGroupBox("Images Source", this), "GroupBox1");

    DriveComboBox1 = Named(new TDriveComboBox(group), "DriveComboBox1");
    DirectoryListBox1 = Named(new TDirectoryListBox(group), "DirectoryListBox1");
    SetHint(DirectoryListBox1, "Emplacement des images souces", THintDisplay::hdShown);
    FileListBox1 = Named(new TFileListBox(group), "FileListBox1");
    SetHint(FileListBox1, "Fichiers sources", THintDisplay::hdStored);
    FilterComboBox1 = Named(new TFilterComboBox(QString::fromUtf8(kSourceFilter), group), "FilterComboBox1");
    CheckBox6 = Named(new QCheckBox("Inclure les sous-dossiers", group), "CheckBox6");
    SetHint(CheckBox6, "Convertit aussi les images des sous-dossiers, recréés dans la destination",
            THintDisplay::hdShown);

    // The drive list drives the folder list, which drives the file list; the filter sets its mask.
    DirectoryListBox1->OnChange = [this](const QString& folder) {
        RunGuarded([&] {
            FileListBox1->SetDirectory(folder);
            DriveComboBox1->SetDriveOf(folder);
        }, [this](const std::string& message) { ShowError(message); });
    };
    FileListBox1->SetMask(FilterComboBox1->Mask());
    FileListBox1->SetDirectory(DirectoryListBox1->Directory());
    DriveComboBox1->SetDriveOf(DirectoryListBox1->Directory());
    connect(FilterComboBox1, &QComboBox::currentIndexChanged, this,
            Guarded([this] { FileListBox1->SetMask(FilterComboBox1->Mask()); }));
    connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, Guarded([this] { DriveComboBox1Change(); }));
    connect(FileListBox1, &QListWidget::itemClicked, this, Guarded([this] { FileListBox1DblClick(); }));
}

void TForm1::CreateDestinationControls() {
    auto* group = Named(new QGroupBox("Images Destination", this), "GroupBox2");
    DriveComboBox2 = Named(new TDriveComboBox(group), "DriveComboBox2");
    DirectoryListBox2 = Named(new TDirectoryListBox(group), "DirectoryListBox2");
    SetHint(DirectoryListBox2, "Emplacement des images cible", THintDisplay::hdShown);
    DriveComboBox2->SetDriveOf(DirectoryListBox2->Directory());
    DirectoryListBox2->OnChange = [this](const QString& folder) {
        RunGuarded([&] { DriveComboBox2->SetDriveOf(folder); }, [this](const std::string& message) { ShowError(message); });
    };
    connect(DriveComboBox2, &QComboBox::currentIndexChanged, this,
            Guarded([this] { DirectoryListBox2->SetDirectory(DriveComboBox2->Drive()); }));

    Image1 = Named(new QLabel(this), "Image1");
    Image1->setFixedSize(169, 169);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setScaledContents(true);
    SetHint(Image1, "Image en cours", THintDisplay::hdStored);

    BitBtn2 = Named(new QPushButton("&Convertir", this), "BitBtn2");
    SetHint(BitBtn2, "Convertit les images sélectionnées", THintDisplay::hdShown);
    BitBtn1 = Named(new QPushButton("&Fermer", this), "BitBtn1");
    SetHint(BitBtn1, "Ferme l'application", THintDisplay::hdShown);
    connect(BitBtn2, &QPushButton::clicked, this, Guarded([this] { BitBtn2Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
}

void TForm1::CreateSizeControls() {
    auto* group = Named(new QGroupBox("Taille", this), "GroupBox3");
    RadioButton1 = Named(new QRadioButton("Identique", group), "RadioButton1");
    SetHint(RadioButton1, "Garde la taille originale de l'image", THintDisplay::hdShown);
    RadioButton2 = Named(new QRadioButton("Proportionnelle", group), "RadioButton2");
    SetHint(RadioButton2, "Modifie proportionnellement la taille de l'image", THintDisplay::hdShown);
    RadioButton3 = Named(new QRadioButton("Fixe", group), "RadioButton3");
    SetHint(RadioButton3, "Fixe les dimensions de l'image", THintDisplay::hdShown);
    RadioButton1->setChecked(true);

    Edit1 = Named(new QLineEdit("100", group), "Edit1");
    Named(new QLabel("%", group), "Label1");
    Edit2 = Named(new QLineEdit(group), "Edit2");
    SetHint(Edit2, "Largeur", THintDisplay::hdStored);
    Named(new QLabel("x", group), "Label2");
    Edit3 = Named(new QLineEdit(group), "Edit3");
    SetHint(Edit3, "Hauteur", THintDisplay::hdStored);
    for (QLineEdit* edit : {Edit1, Edit2, Edit3}) edit->setEnabled(false);
    CheckBox4 = Named(new QCheckBox("Conserver les proportions", group), "CheckBox4");
    SetHint(CheckBox4, "L'image garde ses proportions et tient dans Largeur x Hauteur", THintDisplay::hdShown);
    CheckBox5 = Named(new QCheckBox("Ne pas agrandir", group), "CheckBox5");
    SetHint(CheckBox5, "Une image plus petite garde sa taille", THintDisplay::hdShown);

    connect(RadioButton1, &QRadioButton::clicked, this, Guarded([this] { RadioButton1Click(); }));
    connect(RadioButton2, &QRadioButton::clicked, this, Guarded([this] { RadioButton2Click(); }));
    connect(RadioButton3, &QRadioButton::clicked, this, Guarded([this] { RadioButton3Click(); }));
}

void TForm1::CreateOutputControls() {
    RadioGroup1 = Named(new TRadioGroup("Couleurs",
                                        {"Identiques", "Monochrome", "16 couleurs", "256 couleurs", "Vraies couleurs"},
                                        this, 2),
                        "RadioGroup1");
    RadioGroup1->SetItemIndex(0);
    // The colour items leave the last cell of their second column free for the palette choice.
    auto* palette = new QWidget(RadioGroup1);
    auto* paletteRow = new QHBoxLayout(palette);
    paletteRow->setContentsMargins(0, 0, 0, 0);
    paletteRow->setSpacing(4);
    paletteRow->addWidget(Named(new QLabel("Palette :", palette), "Label5"));
    ComboBox2 = Named(new QComboBox(palette), "ComboBox2");
    ComboBox2->addItems({"optimisée", "fixe"});
    SetHint(ComboBox2,
            "Optimisée : une palette faite pour chaque image, avec diffusion d'erreur ; fixe : les palettes "
            "standard, à la couleur la plus proche",
            THintDisplay::hdShown);
    paletteRow->addWidget(ComboBox2, 1);
    static_cast<QGridLayout*>(RadioGroup1->layout())->addWidget(palette, 2, 1);

    CheckBox1 = Named(new QCheckBox("Echelle", this), "CheckBox1");
    CheckBox1->setChecked(true);
    SetHint(CheckBox1, "Redimensionne l'image", THintDisplay::hdStored);
    CheckBox2 = Named(new QCheckBox("Visualiser", this), "CheckBox2");
    SetHint(CheckBox2, "Visualise pendant la conversoin", THintDisplay::hdStored);
    CheckBox3 = Named(new QCheckBox("Effacer", this), "CheckBox3");
    SetHint(CheckBox3, "Efface les images après conversion", THintDisplay::hdStored);
    connect(CheckBox1, &QCheckBox::clicked, this, Guarded([this] { CheckBox1Click(); }));

    Named(new QLabel("Format :", this), "Label3");
    FilterComboBox2 = Named(new TFilterComboBox(QString::fromUtf8(kOutputFilter), this), "FilterComboBox2");
    SetHint(FilterComboBox2, "Définit le format cible", THintDisplay::hdShown);

    Named(new QLabel("Si la sortie existe :", this), "Label4");
    ComboBox1 = Named(new QComboBox(this), "ComboBox1");
    ComboBox1->addItems({"Remplacer", "Ignorer", "Renommer"});
    SetHint(ComboBox1, "Remplace, garde (l'image est ignorée) ou garde en écrivant nom-1, nom-2…",
            THintDisplay::hdShown);
    BitBtn3 = Named(new QPushButton("&Fond...", this), "BitBtn3");
    SetHint(BitBtn3, "Couleur sous les images transparentes", THintDisplay::hdShown);
    SetBackground(background_);
    connect(BitBtn3, &QPushButton::clicked, this, Guarded([this] { BitBtn3Click(); }));

    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setRange(0, kProgressMax);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    SetHint(ProgressBar1, "Indique la progression de la conversion", THintDisplay::hdShown);

    StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
}

// The controls keep the order and the proportions of the original 518 x 440 window, whose
// font was 11 pixels of MS Sans Serif; layouts give each control at least the room its
// captions need in the font actually used, so that nothing overlaps when that font is wider or
// taller (FitToFont grows the window when needed).
void TForm1::ArrangeControls() {
    const auto column = [] {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        return box;
    };
    auto* source = new QVBoxLayout(findChild<QGroupBox*>("GroupBox1"));
    source->setContentsMargins(8, 2, 8, 6);
    source->setSpacing(2);
    for (QWidget* w :
         std::initializer_list<QWidget*>{DriveComboBox1, DirectoryListBox1, FileListBox1, FilterComboBox1, CheckBox6})
        source->addWidget(w);
    source->setStretchFactor(DirectoryListBox1, 3);
    source->setStretchFactor(FileListBox1, 4);

    auto* destination = new QVBoxLayout(findChild<QGroupBox*>("GroupBox2"));
    destination->setContentsMargins(8, 2, 8, 6);
    destination->setSpacing(2);
    destination->addWidget(DriveComboBox2);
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
    preview->addWidget(Image1, 0, Qt::AlignTop);
    preview->addLayout(buttons, 1);

    QVBoxLayout* right = column();
    right->addWidget(findChild<QGroupBox*>("GroupBox2"), 1);
    right->addLayout(preview);
    right->addStretch(0);
    right->addWidget(findChild<QLabel*>("Label3"));
    right->addWidget(FilterComboBox2);
    right->addWidget(findChild<QLabel*>("Label4"));
    auto* existing = new QHBoxLayout;
    existing->setSpacing(4);
    existing->addWidget(ComboBox1, 1);
    existing->addWidget(BitBtn3);
    right->addLayout(existing);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(8);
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
    window->addWidget(StatusBar1);
}

void TForm1::FitToFont() {
    if (!layout()) return;
    const QFontMetrics metrics(font());
    const int line = metrics.height() + 2;   // a list row
    // The lists show a few rows at least; the fields hold a few digits; the buttons their caption.
    DirectoryListBox1->setMinimumHeight(3 * line + 4);
    FileListBox1->setMinimumHeight(4 * line + 4);
    DirectoryListBox2->setMinimumHeight(5 * line + 4);
    const int digits = metrics.horizontalAdvance("00000") + 10;
    Edit1->setFixedWidth(std::max(40, digits));
    Edit2->setFixedWidth(std::max(44, digits));
    Edit3->setFixedWidth(std::max(44, digits));
    for (QPushButton* b : {BitBtn2, BitBtn1}) b->setMinimumWidth(std::max(69, b->sizeHint().width()));
    ProgressBar1->setFixedHeight(std::max(16, metrics.height() + 2));
    for (QWidget* list : std::initializer_list<QWidget*>{DirectoryListBox1, FileListBox1, DirectoryListBox2})
        list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // The two columns' widths in the original window.
    findChild<QGroupBox*>("GroupBox1")->setMinimumWidth(250);
    findChild<QGroupBox*>("GroupBox2")->setMinimumWidth(244);
    layout()->invalidate();
    layout()->activate();
    setFixedSize(layout()->totalMinimumSize().expandedTo(QSize(518, 440)));
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitToFont();
}

void TForm1::CentreOnScreen() {
    if (centred_) return;
    centred_ = true;
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize frame = frameGeometry().size();
        move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
    }
}

std::function<void()> TForm1::Guarded(std::function<void()> handler) {
    return [this, handler = std::move(handler)] {
        RunGuarded(handler, [this](const std::string& message) { ShowError(message); });
    };
}

void TForm1::SetOptionDialogs(TForm2* form2, TForm3* form3, TForm4* form4, TForm5* form5) {
    form2_ = form2;
    form3_ = form3;
    form4_ = form4;
    form5_ = form5;
}

// ---- Handlers

void TForm1::DriveComboBox1Change() { DirectoryListBox1->SetDirectory(DriveComboBox1->Drive()); }

void TForm1::FileListBox1DblClick() {
    QListWidgetItem* item = FileListBox1->currentItem();
    if (!item) return;
    const std::string path = Utf8(QDir(FileListBox1->Directory()).filePath(item->text()));
    try {
        LoadPicture(path);
        Edit2->setText(QString::number(picture_.Width()));
        Edit3->setText(QString::number(picture_.Height()));
    } catch (const std::exception& error) {
        // A box here would also swallow the user's next click: the preview area says it.
        ShowPreviewError(Utf8(item->text()) + " : " + error.what());
    }
}

void TForm1::CheckBox1Click() {
    Image1->setScaledContents(CheckBox1->isChecked());
    ShowPreview();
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
    if (batch_.Running()) {
        batch_.RequestStop();
        BitBtn2->setEnabled(false);   // the files in progress end the batch
        return;
    }
    batch_.Start();
}

void TForm1::BitBtn1Click() { close(); }

void TForm1::BitBtn3Click() {
    const QColor chosen = QColorDialog::getColor(QColor(QRgb(background_)), this, "Couleur de fond");
    if (chosen.isValid()) SetBackground(chosen.rgb() & 0xFFFFFF);
}

void TForm1::SetBackground(uint32_t colour) {
    background_ = colour & 0xFFFFFF;
    // The button shows the colour as a small square before its caption.
    QPixmap swatch(12, 12);
    swatch.fill(QColor(QRgb(background_)));
    BitBtn3->setIcon(QIcon(swatch));
}

void TForm1::FormCreate() { LoadFormSettings(*this, *form2_, *form3_, *form5_); }

void TForm1::FormClose(QCloseEvent* event) {
    if (batch_.Running()) {
        // Closed during a conversion: either it goes on, or it stops after the files in
        // progress (each complete or not written at all) and the window closes then.
        event->ignore();
        if (closeAfterBatch_ || !AskStopConversion()) return;
        closeAfterBatch_ = true;
        batch_.RequestStop();
        BitBtn2->setEnabled(false);
        return;
    }
    try {
        SaveFormSettings(*this, *form2_, *form3_, *form5_);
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

// ---- Preview

void TForm1::LoadPicture(const std::string& path) {
    picture_.LoadFromFile(path);
    PrepareForDrawing(picture_);
    previewName_ = Utf8(QFileInfo(QString::fromStdString(path)).fileName());
    ShowPreview();
}

void TForm1::ShowPreview() {
    TGraphic* graphic = picture_.Graphic();
    if (!graphic) return;
    try {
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
    for (int i = 0; i < FileListBox1->count(); ++i)
        if (QListWidgetItem* item = FileListBox1->item(i); item->isSelected()) entries.push_back(Utf8(item->text()));
    return entries;
}
std::string TForm1::SourceFolder() { return Utf8(FileListBox1->Directory()); }
std::string TForm1::DestinationFolder() { return Utf8(DirectoryListBox2->Directory()); }

void TForm1::Post(std::function<void()> call) {
    QMetaObject::invokeMethod(this, [this, call = std::move(call)] {
        RunGuarded(call, [this](const std::string& message) { ShowError(message); });
    }, Qt::QueuedConnection);
}

void TForm1::SetConverting(bool converting) {
    BitBtn2->setText(converting ? "&Arrêter" : "&Convertir");
    BitBtn2->setEnabled(true);
    BitBtn1->setEnabled(!converting);
    if (converting)
        setCursor(Qt::BusyCursor);   // the arrow with an hourglass
    else
        unsetCursor();
}

void TForm1::ShowProgress(int position) { ProgressBar1->setValue(std::clamp(position, 0, kProgressMax)); }

void TForm1::ShowStatus(const std::string& text) { StatusBar1->showMessage(Text(text)); }

int TForm1::FormatIndex() { return FilterComboBox2->currentIndex(); }

bool TForm1::ShowOptionsDialog(TOutputFormat format) {
    QDialog* dialog = nullptr;
    switch (format) {
    case TOutputFormat::ofJpeg: dialog = form2_; break;
    case TOutputFormat::ofGif: dialog = form3_; break;
    case TOutputFormat::ofPng: dialog = form5_; break;
    case TOutputFormat::ofWindowsMetafile:
    case TOutputFormat::ofEnhancedMetafile:
        form4_->Edit1->setText(Edit2->text());
        form4_->Edit2->setText(Edit3->text());
        dialog = form4_;
        break;
    default: return false;
    }
    return dialog->exec() == 1;
}

bool TForm1::Visualise() { return CheckBox2->isChecked(); }

bool TForm1::IncludeSubfolders() { return CheckBox6->isChecked(); }

void TForm1::ShowConverted(std::shared_ptr<TGraphic> graphic) {
    if (animation_) animation_->Stop();
    Image1->setPixmap(QPixmap::fromImage(ToQImage(*graphic)));
}

void TForm1::ShowProblems(const std::vector<TFileReport>& problems) {
    QStringList lines;
    for (const TFileReport& report : problems) {
        if (report.Failed) lines << Text(report.Source + " : " + report.Message);
        for (const std::string& warning : report.Warnings) lines << Text(report.Source + " : attention : " + warning);
    }
    ShowProblemsMessage(lines.join('\n'));
}

void TForm1::BatchEnded() {
    if (closeAfterBatch_) {
        closeAfterBatch_ = false;
        close();
    }
}

TConversionOptions TForm1::Options() {
    TConversionOptions options;
    options.FormatIndex = FilterComboBox2->currentIndex();
    options.Size.Mode = RadioButton2->isChecked()   ? TSizeMode::smProportional
                        : RadioButton1->isChecked() ? TSizeMode::smSame
                                                    : TSizeMode::smFixed;
    options.Size.Percent = Utf8(Edit1->text());
    options.Size.Width = Utf8(Edit2->text());
    options.Size.Height = Utf8(Edit3->text());
    options.ColorIndex = RadioGroup1->ItemIndex();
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
    options.IfExists = static_cast<TIfExists>(std::max(0, ComboBox1->currentIndex()));
    options.Background = background_;
    return options;
}

void TForm1::ShowError(const std::string& message) { ShowErrorMessage(Text(message)); }

void TForm1::ShowPreviewError(const std::string& message) {
    if (animation_) animation_->Stop();
    Image1->clear();
    Image1->setWordWrap(true);
    Image1->setText(Text(message));
    ShowStatus(message);
}

} // namespace vermaline::gui
