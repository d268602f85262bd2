#pragma once
// The main window: source and destination folders, the file list, size, colours, format,
// preview, and the batch behind "&Convertir".
#include <functional>
#include <memory>

#include <QStringList>
#include <QWidget>

#include "app/batch.h"
#include "app/gui/preview_animation.h"
#include "app/gui/preview_image.h"
#include "platform/image/picture.h"

class QCheckBox;
class QComboBox;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QShowEvent;
class QStatusBar;

namespace vermaline::gui {

class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
class TFilterComboBox;
class TOptionDialog;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TPathEdit;
class TRadioGroup;

class TForm1 : public QWidget, private TBatchWindow {
public:
    TForm1();
    ~TForm1() override;

    // The option dialogs the batch shows; they are created after the main window.
    void SetOptionDialogs(TForm2* form2, TForm3* form3, TForm4* form4, TForm5* form5);

    // The standard error display (a critical message box unless replaced, as tests do).
    std::function<void(const QString& message)> ShowErrorMessage;
    // The end-of-batch list of the files that failed or converted with warnings (a message box
    // unless replaced).
    std::function<void(const QString& text)> ShowProblemsMessage;
    // Asked when the window is closed during a conversion: whether to stop it and close.
    std::function<bool()> AskStopConversion;

    // Files converted at once by the window's batch (the command line's default: one per core).
    unsigned BatchJobs;
    // Whether a batch is running (from "&Convertir" until its last file is done).
    bool Converting() const { return batch_.Running(); }
    // Runs before each file of the batch on its worker (tests hold a file there).
    void SetBeforeBatchFile(std::function<void(size_t index)> hook) { batch_.BeforeFile = std::move(hook); }

    // Handlers, named after their control and event.
    void DriveComboBox1Change();
    void FileListBox1DblClick();
    void CheckBox1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void BitBtn2Click();
    void BitBtn1Click();
    // "Options…": the chosen output format's dialog, shown at once.
    void BitBtn4Click();
    // Settings: loaded when the window is first shown, saved when it closes (a failed save is
    // shown and keeps the window open).
    void FormCreate();
    void FormClose(QCloseEvent* event);

    // Opens the folder of the first of these files or folders with the given files selected and
    // the first one previewed: the program's arguments, and what is dropped on the window.
    void OpenPaths(const QStringList& paths);

    const TPicture& Picture() const { return picture_; }

    // The size mode chosen ("Identique", "Proportionnelle", "Fixe"); choosing one enables its
    // fields as a click on its button does.
    TSizeMode SizeMode() const;
    void SetSizeMode(TSizeMode mode);

    // The colour under transparent pictures, 0xRRGGBB; BitBtn3 shows it.
    uint32_t Background() const { return background_; }
    void SetBackground(uint32_t colour);
    void BitBtn3Click();

    TPathEdit* Edit4;   // the source folder, typed or pasted
    TDirectoryListBox* DirectoryListBox1;
    TFileListBox* FileListBox1;
    TFilterComboBox* FilterComboBox1;
    TDriveComboBox* DriveComboBox1;
    TPreviewImage* Image1;
    QCheckBox* CheckBox1;   // "Échelle"
    QCheckBox* CheckBox2;   // "Visualiser"
    QCheckBox* CheckBox3;   // "Effacer"
    QCheckBox* CheckBox4;   // "Conserver les proportions" (with "Fixe")
    QCheckBox* CheckBox5;   // "Ne pas agrandir"
    QCheckBox* CheckBox6;   // "Inclure les sous-dossiers"
    QComboBox* ComboBox1;   // "Si la sortie existe" : "Remplacer", "Ignorer", "Renommer"
    QPushButton* BitBtn3;   // "Fond…": the colour under transparent pictures
    QPushButton* BitBtn2;   // "&Convertir"
    QProgressBar* ProgressBar1;
    QPushButton* BitBtn1;   // "&Fermer"
    TPathEdit* Edit5;   // the destination folder, typed or pasted
    TDirectoryListBox* DirectoryListBox2;
    TDriveComboBox* DriveComboBox2;
    QRadioButton* RadioButton1;   // "Identique"
    QRadioButton* RadioButton2;   // "Proportionnelle"
    QRadioButton* RadioButton3;   // "Fixe"
    QLineEdit* Edit1;             // the percentage
    QLineEdit* Edit2;             // "Largeur"
    QLineEdit* Edit3;             // "Hauteur"
    TFilterComboBox* FilterComboBox2;
    QPushButton* BitBtn4;         // "&Options…", beside the format list
    TRadioGroup* RadioGroup1;     // "Couleurs"
    QComboBox* ComboBox2;         // "Palette :" in "Couleurs": "optimisée", "fixe"
    QStatusBar* StatusBar1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateSourceControls();
    void CreateDestinationControls();
    void CreateSizeControls();
    void CreateOutputControls();
    // Puts the controls into layouts, in their order; FitToFont sets the window's minimum size
    // from the font (the lists and the preview take what the user gives the window beyond it).
    void ArrangeControls();
    void FitToFont();
    void changeEvent(QEvent* event) override;
    // Centres the window on its screen, the first time it is shown.
    void CentreOnScreen();
    // The output format's options dialog; none for the formats without options.
    TOptionDialog* OptionsDialog(TOutputFormat format) const;
    // "Options…" is enabled for the formats that have a dialog.
    void UpdateOptionsButton();
    void ShowPreview();
    void LoadPicture(const std::string& path);
    // A slot that runs handler with its errors shown in the standard error display.
    std::function<void()> Guarded(std::function<void()> handler);

    // The batch's view of the window.
    std::vector<std::string> SelectedEntries() override;
    std::string SourceFolder() override;
    std::string DestinationFolder() override;
    int FormatIndex() override;
    bool ShowOptionsDialog(TOutputFormat format) override;
    TConversionOptions Options() override;
    unsigned Jobs() override { return BatchJobs; }
    bool IncludeSubfolders() override;
    void Post(std::function<void()> call) override;
    void SetConverting(bool converting) override;
    void ShowProgress(int position) override;
    void ShowStatus(const std::string& text) override;
    bool Visualise() override;
    void ShowConverted(std::shared_ptr<TGraphic> graphic) override;
    void ShowProblems(const std::vector<TFileReport>& problems) override;
    void BatchEnded() override;

    void ShowError(const std::string& message);
    // A file that cannot be previewed: its message in the preview area and the status line.
    void ShowPreviewError(const std::string& message);

    TPicture picture_;   // Image1's picture
    // An animated GIF picture animates in Image1 (declared after picture_: it goes first).
    std::unique_ptr<TPreviewAnimation> animation_;
    uint32_t background_ = 0xFFFFFF;
    std::string previewName_;   // the file name of the picture in the preview
    TWindowBatch batch_{*this};
    bool closeAfterBatch_ = false;   // the user chose to stop the batch and close
    TForm2* form2_ = nullptr;
    TForm3* form3_ = nullptr;
    TForm4* form4_ = nullptr;
    TForm5* form5_ = nullptr;
    bool centred_ = false;   // centred on the screen at the first show
    bool settingsLoaded_ = false;
};

} // namespace vermaline::gui
