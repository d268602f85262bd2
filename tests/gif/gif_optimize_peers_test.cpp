// Animations of other programs, optimised by Optimize and saved, show the same pictures at the
// same times in Pillow and in gifsicle as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/system/stream.h"
#include "gif/gif_image.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

bool HavePeers() {
    return test::HaveTool("gifsicle") && test::HaveTool("convert") &&
           test::Run("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0;
}

// What Pillow shows every 10 ms: one short hash of the composed RGBA frame per hundredth
// (transparent pixels count as one colour, whatever their colour channels hold).
std::string Timeline(const std::string& path) {
    const std::string script =
        "import sys, hashlib\n"
        "from PIL import Image, ImageSequence\n"
        "out = []\n"
        "for f in ImageSequence.Iterator(Image.open(sys.argv[1])):\n"
        "    g = f.convert('RGBA')\n"
        "    g = Image.composite(g, Image.new('RGBA', g.size), g)\n"
        "    h = hashlib.md5(g.tobytes()).hexdigest()[:8]\n"
        "    out += [h] * max(1, f.info.get('duration', 0) // 10)\n"
        "print(' '.join(out))\n";
    const std::string dir = test::TempDir();
    test::WriteFile(dir + "/timeline.py", std::vector<uint8_t>(script.begin(), script.end()));
    return test::Capture("/usr/bin/python3 " + dir + "/timeline.py '" + path + "'");
}

// The same through gifsicle, which composes every frame in full first.
std::string GifsicleTimeline(const std::string& path) {
    const std::string composed = path + ".unoptimized.gif";
    if (test::Run("gifsicle -U '" + path + "' -o '" + composed + "'") != 0) return "gifsicle failed";
    return Timeline(composed);
}

// The same through ImageMagick's composition (transparent pixels flattened onto one colour):
// the delay in hundredths and the picture's signature, once per hundredth.
std::string MagickTimeline(const std::string& path) {
    std::istringstream frames(test::Capture("convert '" + path +
                                            "' -coalesce -background '#010203' -alpha remove -alpha off -type TrueColor "
                                            "-format '%T %#\\n' info:"));
    std::string timeline;
    int delay;
    std::string signature;
    while (frames >> delay >> signature)
        for (int k = 0; k < std::max(1, delay); ++k) timeline += signature.substr(0, 12) + " ";
    return timeline;
}

int FrameCount(const std::string& path) {
    return std::stoi(test::Capture("/usr/bin/python3 -c \"from PIL import Image; print(Image.open('" + path +
                                   "').n_frames)\""));
}

TEST(OptimizePeers, OptimisedAnimationsShowTheSamePicturesAtTheSameTimes) {
    if (!HavePeers()) GTEST_SKIP() << "gifsicle, ImageMagick or Pillow missing";
    struct Case {
        const char* name;
        std::string command;  // writes $F ($D: a scratch folder)
        bool shrinks;         // Optimize removes a frame
    };
    // Full frames drawn one over the other; the third repeats the second.
    const std::string frames =
        "convert -size 48x32 xc:white -fill red -draw 'rectangle 2,2 12,12' "
        "\\( +clone -fill blue -draw 'rectangle 20,5 30,15' \\) \\( +clone \\) "
        "\\( +clone -fill green -draw 'circle 30,20 36,24' \\) ";
    const Case cases[] = {
        {"full frames", frames + "-set delay 20 -loop 0 -comment bonjour $F", true},
        {"ImageMagick's transparent optimisation",
         frames + "-set delay 15 -loop 2 -layers OptimizeTransparency $F", false},
        {"gifsicle with background disposal",
         frames + "-set delay 10 $D/in.gif && gifsicle --disposal background -O2 $D/in.gif > $F", false},
        {"gifsicle with previous disposal",
         frames + "-set delay 12 $D/in.gif && gifsicle --disposal previous $D/in.gif > $F", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = test::TempDir();
        const std::string source = dir + "/source.gif", optimized = dir + "/optimized.gif";
        std::string command = c.command;
        for (size_t at; (at = command.find("$D")) != std::string::npos;) command.replace(at, 2, dir);
        for (size_t at; (at = command.find("$F")) != std::string::npos;) command.replace(at, 2, source);
        ASSERT_EQ(test::Run(command + " 2>/dev/null"), 0) << command;

        TGIFImage image;
        {
            TMemoryStream stream(test::ReadFile(source));
            image.LoadFromStream(stream);
        }
        image.Optimize(TGIFOptimizeOptions::All(), TColorReduction::rmNone, TDitherMode::dmNearest, 8);
        {
            TMemoryStream stream;
            image.SaveToStream(stream);
            test::WriteFile(optimized, stream.Bytes());
        }
        const std::string before = Timeline(source);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(Timeline(optimized), before) << "Pillow";
        EXPECT_EQ(GifsicleTimeline(optimized), GifsicleTimeline(source)) << "gifsicle";
        if (c.shrinks) {
            EXPECT_LT(FrameCount(optimized), FrameCount(source));
        }
    }
}

// Random animations (any disposal, transparency, frames drawn over their predecessors) keep
// their pictures and times in ImageMagick's composition. Pillow is no judge here: it treats a
// frame without disposal after one disposed to the previous picture as disposed the same way,
// and gifsicle cannot take apart animations with local tables.
TEST(OptimizePeers, RandomAnimationsShowTheSamePicturesInImageMagick) {
    if (!HavePeers()) GTEST_SKIP() << "gifsicle, ImageMagick or Pillow missing";
    const std::string dir = test::TempDir();
    const std::string script = std::string(VERMALINE_SOURCE_DIR) + "/tests/gif/random_animation.py";
    for (int seed = 0; seed < 40; ++seed) {
        const std::string source = dir + "/r" + std::to_string(seed) + ".gif", optimized = dir + "/o" + std::to_string(seed) + ".gif";
        ASSERT_EQ(test::Run("/usr/bin/python3 '" + script + "' " + std::to_string(seed) + " '" + source + "'"), 0);
        TGIFImage image;
        {
            TMemoryStream stream(test::ReadFile(source));
            image.LoadFromStream(stream);
        }
        image.Optimize(TGIFOptimizeOptions::All(), TColorReduction::rmNone, TDitherMode::dmNearest, 8);
        {
            TMemoryStream stream;
            image.SaveToStream(stream);
            test::WriteFile(optimized, stream.Bytes());
        }
        EXPECT_EQ(MagickTimeline(optimized), MagickTimeline(source)) << "seed " << seed;
    }
}

} // namespace
} // namespace vermaline
