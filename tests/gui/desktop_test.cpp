// The program as the desktop sees it: the window's icon, the desktop entry and AppStream file
// as the freedesktop.org validators judge them, and the manual page beside --help.
#include <regex>
#include <set>

#include <QIcon>
#include <QImage>
#include <QPushButton>

#include "app/gui/application_icon.h"
#include "tests/gui/gui_fixture.h"

namespace vermaline::gui::test {
namespace {

using vermaline::test::Capture;
using vermaline::test::HaveTool;


const std::string kGui = VERMALINE_SOURCE_DIR "/app/gui/";

class Desktop : public GuiTest {};

// The committed PNGs are the SVG as rsvg-convert renders it (a redrawn SVG needs them rendered
// again), and the window carries both sizes.
TEST_F(Desktop, TheWindowShowsTheIconRenderedFromItsDrawing) {
    ASSERT_TRUE(HaveTool("rsvg-convert")) << "scripts/setup installs it (librsvg2-bin)";
    const QIcon icon = Form().windowIcon();
    for (int size : {48, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const std::string rendered = vermaline::test::TempDir() + "/icon.png";
        ASSERT_EQ(vermaline::test::Run("rsvg-convert -w " + std::to_string(size) + " -h " + std::to_string(size) + " " + kGui +
                      "icons/org.vermaline.Vermaline.svg -o " + rendered),
                  0);
        const QImage expected = QImage(QString::fromStdString(rendered)).convertToFormat(QImage::Format_ARGB32);
        const QImage shown = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shown.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
                for (int shift : {0, 8, 16, 24}) worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
            }
        EXPECT_LE(worst, 2);
    }
}

TEST_F(Desktop, EntryAndMetainfoValidate) {
    ASSERT_TRUE(HaveTool("desktop-file-validate")) << "scripts/setup installs it (desktop-file-utils)";
    ASSERT_TRUE(HaveTool("appstreamcli")) << "scripts/setup installs it (appstream)";
    EXPECT_EQ(vermaline::test::Run("desktop-file-validate " + kGui + "org.vermaline.Vermaline.desktop"), 0);
    EXPECT_EQ(vermaline::test::Run("appstreamcli validate --no-net " + kGui + "org.vermaline.Vermaline.metainfo.xml"), 0);
}

// Every long option of vermaline-convert --help is described in its manual page.
TEST_F(Desktop, TheManualPageNamesEveryOption) {
    const std::string help = Capture(std::string(VERMALINE_CONVERT) + " --help");
    std::string page;
    for (uint8_t c : vermaline::test::ReadFile(VERMALINE_SOURCE_DIR "/app/cli/vermaline-convert.1")) page += char(c);
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    std::set<std::string> options;
    const std::regex option(R"(--[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    ASSERT_TRUE(options.count("--output")) << help;
    for (const std::string& name : options) EXPECT_NE(page.find(name), std::string::npos) << name;
}

} // namespace
} // namespace vermaline::gui::test
