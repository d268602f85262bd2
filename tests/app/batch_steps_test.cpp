// The arithmetic and path rules of the batch: sizes, integer fields, names, removal of sources.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>

#include "app/file_conversion.h"
#include "base/str_to_int.h"
#include "app/target_size.h"
#include "base/exceptions.h"
#include "platform/system/file_names.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

// Only the mode and percentage are set; the width and height fields stay at their defaults.
TSizeOptions Proportional(const std::string& percent) {
    TSizeOptions s;
    s.Mode = TSizeMode::smProportional;
    s.Percent = percent;
    return s;
}

TSizeOptions Fixed(const std::string& width, const std::string& height) {
    TSizeOptions s;
    s.Mode = TSizeMode::smFixed;
    s.Width = width;
    s.Height = height;
    return s;
}

// Results truncate toward zero, e.g. 75 x 50 / 100 = 37.5 gives 37, and -3750 / 100 gives -37;
// default options keep the source size, and fixed sizes pass through unchecked, negatives
// included.
TEST(TargetSize, ModesWithTheirArithmetic) {
    struct Case {
        TSizeOptions size;
        int w, h;
        TTargetSize expected;
    } cases[] = {
        {Proportional("50"), 101, 75, {50, 37}},
        {Proportional("0"), 101, 75, {0, 0}},
        {Proportional("-50"), 101, 75, {-50, -37}},       // truncation toward zero
        {Proportional("200"), 3, 1, {6, 2}},
        // The product wraps as a 32-bit register does: 50000 x 50000 = 2500000000 = -1794967296.
        {Proportional("50000"), 50000, 1, {-17949672, 500}},
        {TSizeOptions{}, 101, 75, {101, 75}},
        {Fixed("640", " 480"), 101, 75, {640, 480}},
        {Fixed("-3", "0"), 101, 75, {-3, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(ComputeTargetSize(c.size, c.w, c.h), c.expected) << c.size.Percent;
}

// The message quotes the offending field, here empty; a percent sign or letters in a field raise
// the same error.
TEST(TargetSize, FieldsThatAreNoIntegersRaiseTheConversionError) {
    try {
        ComputeTargetSize(Fixed("", "75"), 101, 75);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'' n'est pas une valeur entière correcte");
    }
    EXPECT_THROW(ComputeTargetSize(Proportional("50%"), 10, 10), EConvertError);
    EXPECT_THROW(ComputeTargetSize(Fixed("12", "abc"), 10, 10), EConvertError);
}

// Leading spaces are allowed but trailing ones are not; "$" and "0x" mark hexadecimal; values must
// fit 32 bits exactly, and one past either end raises rather than wrapping.
TEST(StrToInt, AcceptsWhatAnIntegerFieldMayHold) {
    EXPECT_EQ(StrToInt("0"), 0);
    EXPECT_EQ(StrToInt("007"), 7);
    EXPECT_EQ(StrToInt("  -12"), -12);
    EXPECT_EQ(StrToInt("+5"), 5);
    EXPECT_EQ(StrToInt("$1F"), 31);
    EXPECT_EQ(StrToInt("0x10"), 16);
    EXPECT_EQ(StrToInt("2147483647"), 2147483647);
    EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
    for (const char* bad : {"", " ", "-", "12 ", "1.5", "2147483648", "-2147483649", "$", "abc", "1e3"})
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
}

// Only the last dot splits, and a name without one has an empty extension; SourcePath adds a slash
// only when the folder lacks one.
TEST(EntryNames, SplitAtTheLastDot) {
    struct Case {
        const char* text;
        const char* base;
        const char* extension;
    } cases[] = {{"a.bmp", "a", ".bmp"}, {"photo.2024.JPG", "photo.2024", ".JPG"}, {"sans", "sans", ""}};
    for (const Case& c : cases) {
        const TEntryName e = SplitEntry(c.text);
        EXPECT_EQ(e.BaseName, c.base);
        EXPECT_EQ(e.Extension, c.extension);
    }
    EXPECT_EQ(SourcePath("/img", SplitEntry("a.bmp")), "/img/a.bmp");
    EXPECT_EQ(SourcePath("/img/", SplitEntry("sans")), "/img/sans");
}

TEST(SourceDisposal, OnlyAfterAnOutputThatIsNotTheSource) {
    const std::string dir = test::TempDir();
    const std::string source = dir + "/a.bmp";
    const auto make = [&] { test::WriteFile(source, {1, 2, 3}); };
    std::vector<std::string> warnings;
    const auto warn = [&](const std::string& text) { warnings.push_back(text); };

    // Each refusal must leave the file in place, so a single write serves every call before the
    // deletion.
    make();
    EXPECT_FALSE(DisposeOfSource(source, std::nullopt, TSourceDisposal::sdDelete, warn)) << "no output format";
    EXPECT_FALSE(DisposeOfSource(source, dir + "/a.tif", TSourceDisposal::sdKeep, warn));
    EXPECT_TRUE(warnings.empty());
    // A path that reaches the source through "./" still counts as the source itself: a warning,
    // and the file stays.
    EXPECT_FALSE(DisposeOfSource(source, dir + "/./a.bmp", TSourceDisposal::sdDelete, warn)) << "its own output";
    EXPECT_EQ(warnings, std::vector<std::string>{"la source est conservée : sa sortie est le fichier lui-même."});
    EXPECT_TRUE(FileExists(source));
    EXPECT_TRUE(DisposeOfSource(source, dir + "/a.tif", TSourceDisposal::sdDelete, warn));
    EXPECT_FALSE(FileExists(source));
}

// The desktop trash as file managers restore from it (freedesktop.org layout): the file
// under files/, an information file with its escaped original path under info/, and a second
// file of the same name beside the first, not over it.
TEST(SourceDisposal, TheTrashKeepsWhatAFileManagerNeedsToRestore) {
    const std::string data = test::TempDir(), dir = test::TempDir() + "/un dossier";
    std::filesystem::create_directories(dir);
    // Points the trash at a temporary folder, so its layout can be read back under data +
    // "/Trash".
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    std::vector<std::string> warnings;
    const auto warn = [&](const std::string& text) { warnings.push_back(text); };
    // Trashing the same name twice: the second file takes the name été.2.bmp.
    for (uint8_t content : {1, 2}) {
        test::WriteFile(dir + "/été.bmp", {content});
        EXPECT_TRUE(DisposeOfSource(dir + "/été.bmp", dir + "/été.tif", TSourceDisposal::sdTrash, warn));
        EXPECT_FALSE(FileExists(dir + "/été.bmp"));
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(test::ReadFile(data + "/Trash/files/été.bmp"), std::vector<uint8_t>{1});
    EXPECT_EQ(test::ReadFile(data + "/Trash/files/été.2.bmp"), std::vector<uint8_t>{2});
    const std::vector<uint8_t> info = test::ReadFile(data + "/Trash/info/été.bmp.trashinfo");
    const std::string text(info.begin(), info.end());
    EXPECT_EQ(text.rfind("[Trash Info]\nPath=", 0), 0u) << text;
    // The path is percent-encoded: the space becomes %20 and each é its two UTF-8 bytes %C3%A9.
    EXPECT_NE(text.find("Path=" + dir.substr(0, dir.find(' ')) + "%20dossier/%C3%A9t%C3%A9.bmp\n"), std::string::npos)
        << text;
    // Only the presence of the field is checked, not its value.
    EXPECT_NE(text.find("\nDeletionDate=20"), std::string::npos) << text;

    // A trash that cannot take the file (here: a file where its folder should be) keeps the source.
    const std::string blocked = test::TempDir();
    // A plain file named Trash stops the trash folder from being created.
    test::WriteFile(blocked + "/Trash", {0});
    setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    test::WriteFile(dir + "/b.bmp", {3});
    EXPECT_FALSE(DisposeOfSource(dir + "/b.bmp", dir + "/b.tif", TSourceDisposal::sdTrash, warn));
    EXPECT_TRUE(FileExists(dir + "/b.bmp"));
    // The single warning is this one, since the two earlier trashings raised none.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("n'a pas pu être mis à la corbeille (", 0), 0u) << warnings[0];
    // Restored so that later tests use the real trash location.
    unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace vermaline
