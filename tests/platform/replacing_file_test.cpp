// Output files replace their target only once complete.
#include "platform/system/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/exceptions.h"
#include "platform/system/file_errors.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

// Destroying a TReplacingFile without Commit throws away what was written and leaves no extra file
// in the folder; Commit puts the new contents in place and keeps the target's permission bits.
TEST(ReplacingFile, AnUnfinishedFileNeverReplacesTheTarget) {
    const std::string dir = test::TempDir();
    const std::string target = dir + "/sortie.bmp";
    test::WriteFile(target, {'o', 'l', 'd'});
    ::chmod(target.c_str(), 0640);
    {
        // First pass: three bytes are written but Commit is never called, so the old three bytes
        // must survive the destructor.
        TReplacingFile file(target);
        file.Stream().WriteBuffer("new", 3);
    }
    EXPECT_EQ(test::ReadFile(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // A listing with only the target shows that the discarded output left no side file behind.
    EXPECT_EQ(test::ListFolder(dir), std::vector<std::string>{"sortie.bmp"});
    {
        TReplacingFile file(target);
        file.Stream().WriteBuffer("new!", 4);
        // Calling Commit before the scope ends is what lets the four new bytes replace the target.
        file.Commit();
    }
    EXPECT_EQ(test::ReadFile(target), (std::vector<uint8_t>{'n', 'e', 'w', '!'}));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mode was set to 0640 before the first pass; masking with 0777 drops the file-type bits,
    // so only the permissions are compared.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
    EXPECT_EQ(test::ListFolder(dir), std::vector<std::string>{"sortie.bmp"});

    try {
        // The parent folder does not exist, so the constructor itself throws EFCreateError; FAIL()
        // is reached only if nothing is thrown.
        TReplacingFile file(dir + "/absent/x.bmp");
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible de créer le fichier " + dir + "/absent/x.bmp");
    }
}

// ENOSPC, EDQUOT and EROFS each get their own cause before the file name, while EACCES and EPERM
// share one; EIO and 0 fall back to the plain write message.
TEST(FileErrors, TheCauseTheUserCanActOnWithTheFileName) {
    const struct {
        int error;
        const char* message;
    } cases[] = {
        {ENOSPC, "Disque plein : impossible d'écrire le fichier /d/a.bmp"},
        {EDQUOT, "Quota disque dépassé : impossible d'écrire le fichier /d/a.bmp"},
        {EROFS, "Dossier en lecture seule : impossible d'écrire le fichier /d/a.bmp"},
        {EACCES, "Permission refusée : impossible d'écrire le fichier /d/a.bmp"},
        {EPERM, "Permission refusée : impossible d'écrire le fichier /d/a.bmp"},
        {EIO, "Erreur d'écriture dans le fichier /d/a.bmp"},
        {0, "Erreur d'écriture dans le fichier /d/a.bmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileErrorMessage(c.error, "/d/a.bmp", messages::kFileWrite), c.message);
    // With kFileCreate, ENOENT has no cause of its own, so the plain create message comes back.
    EXPECT_EQ(FileErrorMessage(ENOENT, "/d/a.bmp", messages::kFileCreate), "Impossible de créer le fichier /d/a.bmp");
}

} // namespace
} // namespace vermaline
