// The window's batch driven through a window of its own, so that it runs where the Qt window
// cannot (under AddressSanitizer and ThreadSanitizer, which the window's build leaves out).
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>

#include "app/batch.h"
#include "app/startup.h"
#include "platform/image/bitmap.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

void WriteBitmap(const std::string& path, int width, int height) {
    TBitmap b(width, height, TPixelFormat::pf24bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.SetPixel(x, y, RGB(uint8_t(x * 20), uint8_t(y * 30), 90));
    b.SaveToFile(path);
}

// A window whose file list holds the given entries, all selected, converting to one folder. Its
// own thread is the test's: posted calls run when the test waits for the batch.
class TTestWindow : public TBatchWindow {
public:
    TTestWindow(std::string source, std::string destination, std::vector<std::string> entries)
        : source_(std::move(source)), destination_(std::move(destination)), entries_(std::move(entries)) {}

    std::vector<std::string> SelectedEntries() override { return entries_; }
    std::string SourceFolder() override { return source_; }
    std::string DestinationFolder() override { return destination_; }
    int FormatIndex() override { return Options_.FormatIndex; }
    bool ShowOptionsDialog(TOutputFormat) override { return true; }
    TConversionOptions Options() override { return Options_; }
    unsigned Jobs() override { return Jobs_; }
    void Post(std::function<void()> call) override {
        std::lock_guard lock(lock_);
        posted_.push_back(std::move(call));
        wake_.notify_one();
    }
    void SetConverting(bool converting) override { Converting = converting; }
    void ShowProgress(int position) override { Positions.push_back(position); }
    void ShowStatus(const std::string& text) override { Statuses.push_back(text); }
    bool Visualise() override { return Visualising; }
    void ShowConverted(std::shared_ptr<TGraphic> graphic) override { Previews.push_back(graphic->Width()); }
    void ShowProblems(const std::vector<TFileReport>& problems) override { Problems = problems; }
    void BatchEnded() override { Ended = true; }

    // Runs the posted calls until the batch has ended.
    void WaitForTheEnd() {
        while (!Ended) {
            std::unique_lock lock(lock_);
            wake_.wait(lock, [&] { return !posted_.empty(); });
            std::deque<std::function<void()>> calls;
            calls.swap(posted_);
            lock.unlock();
            for (auto& call : calls) call();
        }
    }

    TConversionOptions Options_;
    unsigned Jobs_ = 2;
    bool Visualising = false;
    bool Converting = false;
    bool Ended = false;
    std::vector<int> Positions;
    std::vector<std::string> Statuses;
    std::vector<int> Previews;
    std::vector<TFileReport> Problems;

private:
    std::string source_, destination_;
    std::vector<std::string> entries_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> posted_;
};

class WindowBatch : public ::testing::Test {
protected:
    void SetUp() override { RegisterGraphicClasses(); }
    std::string in = test::TempDir(), out = test::TempDir();
};

// A bad file in the middle goes into the end-of-batch list with its message; the others are
// converted; the bar ends full and the status counts.
TEST_F(WindowBatch, GoesOnPastABadFileAndListsItAtTheEnd) {
    for (const char* name : {"a.bmp", "b.bmp", "d.bmp", "e.bmp"}) WriteBitmap(in + "/" + name, 6, 4);
    test::WriteFile(in + "/c.bmp", {'B', 'M', 0, 0, 1, 2, 3});
    for (unsigned jobs : {1u, 2u}) {
        TTestWindow window(in, out, {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"});
        window.Jobs_ = jobs;
        window.Options_.FormatIndex = static_cast<int>(TOutputFormat::ofTiff);
        TWindowBatch batch(window);
        batch.Start();
        EXPECT_TRUE(batch.Running());
        window.WaitForTheEnd();
        EXPECT_FALSE(batch.Running());
        EXPECT_FALSE(window.Converting);
        EXPECT_EQ(window.Statuses.front(), "Démarrage de la conversion.");
        EXPECT_EQ(window.Statuses.back(), "Conversion terminée : 4 fichiers convertis, 1 erreur");
        ASSERT_EQ(window.Problems.size(), 1u);
        EXPECT_EQ(window.Problems[0].Source, "c.bmp");
        EXPECT_EQ(window.Problems[0].Message, "Image bitmap incorrecte");
        EXPECT_EQ(window.Positions.back(), 1000);
        EXPECT_TRUE(std::is_sorted(window.Positions.begin(), window.Positions.end()));
        for (const char* name : {"a.tif", "b.tif", "d.tif", "e.tif"}) EXPECT_TRUE(test::PillowDecode(out + "/" + name)) << name;
        EXPECT_FALSE(std::filesystem::exists(out + "/c.tif"));
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
    }
}

// pic.png and pic.tga to BMP with "Effacer": the first in list order is converted and trashed,
// the second refused (neither written nor removed), whatever the number of workers.
TEST_F(WindowBatch, OfTwoSourcesWithOneOutputTheFirstIsConvertedAndTheOtherRefused) {
    setenv("XDG_DATA_HOME", test::TempDir().c_str(), 1);
    for (const bool tgaFirst : {false, true}) {
        for (unsigned jobs : {1u, 2u}) {
            test::Run("convert -size 8x6 xc:red " + in + "/pic.png");
            test::Run("convert -size 5x3 xc:blue " + in + "/pic.tga");
            const std::vector<uint8_t> png = test::ReadFile(in + "/pic.png"), tga = test::ReadFile(in + "/pic.tga");
            const std::string first = tgaFirst ? "pic.tga" : "pic.png", second = tgaFirst ? "pic.png" : "pic.tga";
            TTestWindow window(in, out, {first, second});
            window.Jobs_ = jobs;
            window.Options_.Disposal = TSourceDisposal::sdTrash;
            TWindowBatch batch(window);
            batch.Start();
            window.WaitForTheEnd();
            const auto image = test::PillowDecode(out + "/pic.bmp");
            ASSERT_TRUE(image);
            EXPECT_EQ(image->width, tgaFirst ? 5 : 8);
            EXPECT_FALSE(std::filesystem::exists(in + "/" + first)) << "converted, then put in the trash";
            EXPECT_EQ(test::ReadFile(in + "/" + second), tgaFirst ? png : tga) << "refused, so kept";
            ASSERT_EQ(window.Problems.size(), 1u);
            EXPECT_EQ(window.Problems[0].Source, second);
            EXPECT_EQ(window.Problems[0].Message, "non converti : sa sortie " + out + "/pic.bmp serait aussi celle de " +
                                                      in + "/" + first + ", converti avant lui.");
            std::filesystem::remove(out + "/pic.bmp");
            std::filesystem::remove(in + "/" + second);
        }
    }
    unsetenv("XDG_DATA_HOME");
}

// What the batch converts is taken when it starts: options changed while it runs only count
// for the next one.
TEST_F(WindowBatch, ConvertsWithTheOptionsOfItsStart) {
    for (int i = 0; i < 6; ++i) WriteBitmap(in + "/f" + std::to_string(i) + ".bmp", 10, 8);
    TTestWindow window(in, out, {"f0.bmp", "f1.bmp", "f2.bmp", "f3.bmp", "f4.bmp", "f5.bmp"});
    window.Options_.FormatIndex = static_cast<int>(TOutputFormat::ofBitmap);
    window.Options_.Size.Mode = TSizeMode::smProportional;
    window.Options_.Size.Percent = "50";
    TWindowBatch batch(window);
    std::mutex held;
    std::unique_lock hold(held);
    batch.BeforeFile = [&](size_t index) {
        if (index == 3) std::lock_guard wait(held);
    };
    batch.Start();
    window.Options_.Size.Percent = "200";
    window.Options_.FormatIndex = static_cast<int>(TOutputFormat::ofTiff);
    hold.unlock();
    window.WaitForTheEnd();
    for (int i = 0; i < 6; ++i) {
        const auto image = test::PillowDecode(out + "/f" + std::to_string(i) + ".bmp");
        ASSERT_TRUE(image) << i;
        EXPECT_EQ(image->width, 5) << i;
    }
    EXPECT_EQ(test::ListFolder(out).size(), 6u);
}

// "Arrêter" lets the files in progress end with their outputs complete and starts no other.
TEST_F(WindowBatch, StoppingEndsAfterTheFilesInProgress) {
    for (int i = 0; i < 5; ++i) WriteBitmap(in + "/f" + std::to_string(i) + ".bmp", 10, 8);
    TTestWindow window(in, out, {"f0.bmp", "f1.bmp", "f2.bmp", "f3.bmp", "f4.bmp"});
    window.Jobs_ = 1;
    window.Options_.FormatIndex = static_cast<int>(TOutputFormat::ofTiff);
    TWindowBatch batch(window);
    batch.BeforeFile = [&](size_t index) {
        if (index == 1) batch.RequestStop();   // the user clicks while f1 converts
    };
    batch.Start();
    window.WaitForTheEnd();
    EXPECT_EQ(test::ListFolder(out), (std::vector<std::string>{"f0.tif", "f1.tif"}));
    EXPECT_TRUE(test::PillowDecode(out + "/f1.tif"));
    EXPECT_EQ(window.Statuses.back(), "Conversion arrêtée : 2 fichiers convertis");
}

// "Visualiser" shows converted pictures; the batch keeps them alive for the preview whatever
// the workers do next.
TEST_F(WindowBatch, VisualisingShowsTheConvertedPictures) {
    WriteBitmap(in + "/a.bmp", 12, 9);
    TTestWindow window(in, out, {"a.bmp"});
    window.Visualising = true;
    window.Options_.FormatIndex = static_cast<int>(TOutputFormat::ofTiff);
    TWindowBatch batch(window);
    batch.Start();
    window.WaitForTheEnd();
    EXPECT_EQ(window.Previews, std::vector<int>{12});
    EXPECT_EQ(window.Statuses, (std::vector<std::string>{"Démarrage de la conversion.", "Chargement de a.bmp",
                                                         "Conversion de a.bmp", "Écriture du fichier",
                                                         "Conversion terminée"}));
}

} // namespace
} // namespace vermaline
