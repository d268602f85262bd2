// The batch driven through a window of its own, so that it runs where the Qt window cannot
// (under AddressSanitizer, which the window's build leaves out).
#include <gtest/gtest.h>

#include "app/batch.h"
#include "app/startup.h"
#include "formats/platform/bitmap.h"
#include "formats/platform/picture.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

void WriteBitmap(const std::string& path, int width, int height) {
    TBitmap b(width, height, TPixelFormat::pf24bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.SetPixel(x, y, RGB(uint8_t(x * 20), uint8_t(y * 30), 90));
    b.SaveToFile(path);
}

// A window whose file list holds the given entries, all selected, converting to one folder.
class TTestWindow : public TBatchWindow {
public:
    TTestWindow(std::string source, std::string destination, std::vector<std::string> entries)
        : source_(std::move(source)), destination_(std::move(destination)), entries_(std::move(entries)) {}

    int EntryCount() override { return static_cast<int>(entries_.size()); }
    int SelectedCount() override { return EntryCount(); }
    bool EntrySelected(int) override { return true; }
    std::string EntryText(int index) override { return entries_[index]; }
    std::string SourceFolder() override { return source_; }
    std::string DestinationFolder() override { return destination_; }
    void SetConverting(bool) override {}
    void SetProgressStep(int) override {}
    void StepProgress() override {}
    void ShowStatus(const std::string& text) override { Statuses.push_back(text); }
    int FormatIndex() override { return Options_.FormatIndex; }
    bool ShowOptionsDialog(TOutputFormat) override { return true; }
    std::shared_ptr<TGraphic> LoadPreview(const std::string& path) override {
        Preview.LoadFromFile(path);
        return Preview.SharedGraphic();
    }
    bool Visualise() override { return static_cast<bool>(WhileVisualising); }
    void ProcessMessages() override { WhileVisualising(); }
    TConversionOptions Options() override { return Options_; }
    void ShowError(const std::string& message) override { Errors.push_back(message); }

    TPicture Preview;
    std::function<void()> WhileVisualising;   // what the user does while the window runs
    TConversionOptions Options_;
    std::vector<std::string> Statuses;
    std::vector<std::string> Errors;

private:
    std::string source_, destination_;
    std::vector<std::string> entries_;
};

// "Visualiser" lets the user click another file while a file converts: the preview then holds
// that file, but the batch still converts its own graphic (freeing it was a use after free).
TEST(Batch, AClickOnTheFileListWhileVisualisingDoesNotFreeTheConvertedGraphic) {
    RegisterGraphicClasses();
    const std::string in = test::TempDir(), out = test::TempDir();
    WriteBitmap(in + "/a.bmp", 12, 9);
    WriteBitmap(in + "/b.bmp", 7, 5);
    WriteBitmap(in + "/clic.bmp", 3, 2);
    TTestWindow window(in, out, {"a.bmp", "b.bmp"});
    window.Options_.FormatIndex = static_cast<int>(TOutputFormat::ofTiff);
    int clicks = 0;
    window.WhileVisualising = [&] {
        window.Preview.LoadFromFile(in + "/clic.bmp");
        ++clicks;
    };
    RunBatch(window);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(window.Errors.empty()) << window.Errors.front();
    EXPECT_EQ(window.Statuses.back(), "Conversion terminée");
    EXPECT_EQ(window.Preview.Width(), 3) << "the preview shows the clicked file";
    for (const auto& [name, width, height] : {std::tuple{"a.tif", 12, 9}, std::tuple{"b.tif", 7, 5}}) {
        const auto image = test::PillowDecode(out + "/" + name);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->width, width) << name;
        EXPECT_EQ(image->height, height) << name;
    }
}

} // namespace
} // namespace vermaline
