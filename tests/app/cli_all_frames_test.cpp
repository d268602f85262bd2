// --all-frames: every page of a multi-page TIFF (made by tiffcp), every frame of an animated GIF
// (made by ImageMagick, with each disposal method and transparency) and every image of an icon
// come out as name-1.ext, name-2.ext…, each as the peer shows that picture; the batch plan names
// every numbered output before writing.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/cli_run.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

using test::RunConvert;

struct TSource {
    std::string path;
    std::string name;   // base name of its outputs
    int pictures;
};

// A three-page TIFF, a five-frame animation over a 40 x 30 screen whose frames use no disposal,
// "background" and "previous", with transparent pixels, and an icon with two images.
std::vector<TSource> MakeSources(const std::string& in) {
    const auto run = [&](const std::string& command) { EXPECT_EQ(test::Run("cd " + in + " && " + command), 0) << command; };
    run("convert -size 20x10 xc:red a.tif && convert -size 7x9 gradient:blue-yellow b.tif && "
        "convert -size 30x4 pattern:checkerboard -monochrome c.tif && tiffcp a.tif b.tif c.tif pages.tif && rm a.tif b.tif c.tif");
    run("convert -size 40x30 xc:red "
        "-dispose background -page +5+5 -size 10x10 xc:blue "
        "-dispose previous -page +20+10 \\( -size 12x8 xc:none -fill lime -draw 'rectangle 2,2 9,5' \\) "
        "-dispose none -page +0+0 -size 8x8 xc:yellow "
        "-page +30+18 \\( -size 6x6 xc:none -fill black -draw 'point 1,1' \\) -set page 40x30 -loop 0 anim.gif");
    run("convert -size 16x16 xc:red \\( -size 32x32 xc:none -fill blue -draw 'circle 16,16 16,4' \\) icon.ico");
    return {{in + "/pages.tif", "pages", 3}, {in + "/anim.gif", "anim", 5}, {in + "/icon.ico", "icon", 2}};
}

// Picture k as ImageMagick shows it, flattened over white: a page, a coalesced frame, an image.
std::optional<test::RgbaImage> Reference(const std::string& path, int k) {
    const std::string dir = test::TempDir();
    const bool gif = path.ends_with(".gif");
    const std::string picture = gif ? path + " -coalesce" : "'" + path + "[" + std::to_string(k) + "]'";
    const std::string png = dir + (gif ? "/ref-%d.png" : "/ref.png");
    if (test::Run("convert " + picture + " -background white -alpha remove -alpha off -depth 8 " + png) != 0)
        return std::nullopt;
    return test::PillowDecode(gif ? dir + "/ref-" + std::to_string(k) + ".png" : png);
}

TEST(CliAllFrames, EveryPageFrameAndImageComesOutAsThePeerShowsIt) {
    const std::string in = test::TempDir(), out = test::TempDir(), first = test::TempDir();
    const std::vector<TSource> sources = MakeSources(in);
    for (const TSource& source : sources) {
        SCOPED_TRACE(source.name);
        const auto r = RunConvert("-q --all-frames -f png -o " + out + " " + source.path);
        ASSERT_EQ(r.status, 0) << r.err;
        for (int k = 0; k < source.pictures; ++k) {
            SCOPED_TRACE(k);
            const auto ours = test::PillowDecode(out + "/" + source.name + "-" + std::to_string(k + 1) + ".png");
            ASSERT_TRUE(ours.has_value());
            // Our PNG keeps the icon's alpha: flattened over white as the reference is.
            test::RgbaImage flat = *ours;
            for (size_t i = 0; i < flat.rgba.size(); i += 4)
                for (int c = 0; c < 3; ++c)
                    flat.rgba[i + c] = uint8_t((flat.rgba[i + c] * flat.rgba[i + 3] + 255 * (255 - flat.rgba[i + 3]) + 127) / 255);
            const auto reference = Reference(source.path, k);
            ASSERT_TRUE(reference.has_value());
            EXPECT_LE(test::MaxDifference(flat, *reference), 1);
        }
        EXPECT_FALSE(std::filesystem::exists(out + "/" + source.name + "-" + std::to_string(source.pictures + 1) + ".png"));
        // By default, the first picture only, under the source's name.
        ASSERT_EQ(RunConvert("-q -f png -o " + first + " " + source.path).status, 0);
    }
    EXPECT_EQ(test::ListFolder(first), (std::vector<std::string>{"anim.png", "icon.png", "pages.png"}));
}

// Every numbered output is known before the first is written: a dry run lists them, a one-page
// source keeps its plain name, --if-exists applies to each, and an output that another source of
// the batch also gives is refused for that source alone.
TEST(CliAllFrames, TheBatchPlanNamesEveryNumberedOutput) {
    const std::string in = test::TempDir(), out = test::TempDir();
    const std::vector<TSource> sources = MakeSources(in);
    ASSERT_EQ(test::Run("convert -size 5x5 xc:blue " + in + "/pages-3.tif"), 0);
    const std::string pages = sources[0].path, single = in + "/pages-3.tif";
    const auto dry = RunConvert("--dry-run --all-frames -o " + out + " " + pages + " " + single);
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(dry.out, pages + " -> " + out + "/pages-1.bmp\n" + pages + " -> " + out + "/pages-2.bmp\n" + pages + " -> " +
                           out + "/pages-3.bmp\n" + single + " : non converti : sa sortie " + out +
                           "/pages-3.bmp serait aussi celle de " + pages + ", converti avant lui.\n");
    EXPECT_TRUE(test::ListFolder(out).empty());

    test::WriteFile(out + "/pages-2.bmp", {'k', 'e', 'e', 'p'});
    const auto r = RunConvert("-q --all-frames --if-exists skip -o " + out + " " + single + " " + pages);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, pages + " : non converti : sa sortie " + out + "/pages-3.bmp serait aussi celle de " + single +
                         ", converti avant lui.\n");
    EXPECT_EQ(test::ListFolder(out), (std::vector<std::string>{"pages-1.bmp", "pages-2.bmp", "pages-3.bmp"}));
    EXPECT_EQ(test::ReadFile(out + "/pages-2.bmp"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(test::Capture("identify -format '%wx%h ' " + out + "/pages-1.bmp " + out + "/pages-3.bmp"), "20x10 5x5 ");

    // A source whose every picture is not in an output is kept; one whose pictures all are goes.
    ASSERT_EQ(RunConvert("-q --all-frames --if-exists skip --delete-source -o " + out + " " + pages).status, 0);
    EXPECT_TRUE(std::filesystem::exists(pages));
    ASSERT_EQ(RunConvert("-q --all-frames --delete-source -f png -o " + out + " " + sources[2].path).status, 0);
    EXPECT_FALSE(std::filesystem::exists(sources[2].path));
}

} // namespace
} // namespace vermaline
