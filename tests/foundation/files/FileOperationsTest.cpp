/*
 * Checks that files and folders are written, copied, renamed, measured and removed without a
 * failure costing the old content. A replacement is written under a staging name, `.qm-` with its
 * owner's mark, and takes the target's place by a rename at the commit, so the tests look at the
 * target's text and at the folder's listing for leftovers. Entries whose owner has ended are
 * cleared by the next write or temporary folder, which `EndedProcess` and `staged` set up. Lastly
 * the per-user temporary folder and the loading of shared libraries by path are tried.
 */
#include "foundation/files/CDLL.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/files/CTemporaryFolder.h"
#include "platform/Folders.h"
#include "support/EndedProcess.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

std::vector<CPath> listing(const CPath& folder)
{
    // Tests that expect several entries with ElementsAre rely on the order in which CDir gives
    // them, such as `link` before `é.txt`. Names that begin with a dot are listed too, which is
    // how leftover staging files show.
    const CDir entries(folder);
    return {entries.begin(), entries.end()};
}

// Makes writing fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        // Only the soft limit is lowered: the hard one stays, so that the destructor may raise the
        // soft one again without privileges.
        const rlimit limit{bytes, m_before.rlim_max};
        // A write past the limit raises SIGXFSZ, which ends the process by default. Ignored, the
        // write fails with EFBIG instead, an error that the code under test can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_before); }

private:
    rlimit m_before{};
};

// A staging name of the process.
std::string staged(pid_t owner)
{
    return ".qm-" + Orvane::CP::StagingOwner(owner) + "-42";
}

} // namespace

TEST(FileReplacement, ChangesTheTargetOnlyByCommitting)
{
    const TemporaryFolder folder;
    const CPath target = folder.write("é.txt", "old"), link = folder / "link";
    fs::permissions(target.native(), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(target.native(), link.native());

    // The temporary is destroyed at the end of this statement without a commit, so its text must
    // not reach the target, and its staging file must be gone by the listing below.
    CFileReplacement(target).write("abandoned");
    EXPECT_EQ(ContentsOf(target), "old");
    // Written through the link, the text lands in the file it points to. A rename onto the link's
    // own name would put a plain file in its place and leave `é.txt` old.
    EXPECT_TRUE(CFileUtils::write(link, "new"));
    EXPECT_EQ(CFileUtils::read(target), "new");
    EXPECT_EQ(fs::status(target.native()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_THAT(listing(folder.path()), ElementsAre(link, target));

    for (const CPath& impossible : {CPath(), folder.path(), folder / "missing/a"})
        EXPECT_FALSE(CFileUtils::write(impossible, "x"));
}

TEST(FileReplacement, ClearsAwayWhatAProgramThatWasStoppedLeftHalfWritten)
{
    const TemporaryFolder folder;
    const pid_t ended = EndedProcess();
    // The same process id on a machine that shares the folder, and a name that says no machine.
    const std::string elsewhere = ".qm-elsewhere.example@" + std::to_string(ended) + "-42";
    const std::string unplaced = ".qm-" + std::to_string(ended) + "-42";
    // Process 1 runs as long as the system does, so its file counts as in the making, like that of
    // this process. The second entry is a folder named as staging with a file in it: it must go
    // with its content.
    for (const std::string& name : {staged(ended), staged(ended) + "7/part", staged(getpid()), staged(1),
                                    elsewhere, unplaced, std::string(".qm-42"), std::string("paper.docx")})
        folder.write(name, "half");

    EXPECT_TRUE(CFileUtils::write(folder / "paper.docx", "whole"));
    std::vector<std::string> names;
    for (const CPath& item : listing(folder.path()))
        names.push_back(item.get_item(CPath::item_name).utf8());
    EXPECT_THAT(names, testing::UnorderedElementsAre(staged(getpid()), staged(1), elsewhere, unplaced,
                                                     ".qm-42", "paper.docx"));
}

// A file of a library's data folder is made at the folder's top, where the rename into the file's own folder
// takes one step, and the write clears what stopped programs left in both folders: the copy that a kill left
// at the top, and what an earlier writer left beside the file. What a running program makes stays. A folder
// that isn't there, or is on another file system, leaves the file to be made beside its target.
TEST(FileReplacement, IsMadeInTheFolderGivenOnTheTargetsFileSystemAndClearsBoth)
{
    const TemporaryFolder folder;
    const pid_t ended = EndedProcess();
    const CPath top = folder / "Library.Data", target = folder.write("Library.Data/PDF/7/paper.pdf", "old");
    const CPath beside = top / "PDF/7";
    for (const std::string in : {"Library.Data/", "Library.Data/PDF/7/"}) {
        folder.write(in + staged(ended), "half");
        folder.write(in + staged(getpid()), "in the making");
    }
    {
        CFileReplacement replacement(target, CFileReplacement::Flush::OnCommit, top.native());
        EXPECT_EQ(replacement.path().get_item(CPath::item_parent), top);
        EXPECT_TRUE(replacement.write("new"));
        ASSERT_TRUE(replacement.commit());
    }
    EXPECT_EQ(ContentsOf(target), "new");
    EXPECT_THAT(listing(top), testing::UnorderedElementsAre(top / "PDF", top / staged(getpid())));
    EXPECT_THAT(listing(beside), testing::UnorderedElementsAre(target, beside / staged(getpid())));

    std::vector<fs::path> elsewhere = {(folder / "missing").native()};
    // A rename can't cross file systems, so /dev/shm serves as a staging folder to be passed over,
    // but only where its device number differs from that of the test's folder. Where the temporary
    // folder is itself on that file system, the case is left out.
    struct stat ours{}, shared{};
    if (::stat(top.utf8().c_str(), &ours) == 0 && ::stat("/dev/shm", &shared) == 0 &&
        ours.st_dev != shared.st_dev)
        elsewhere.push_back("/dev/shm");
    for (const fs::path& staging : elsewhere) {
        CFileReplacement replacement(target, CFileReplacement::Flush::OnCommit, staging);
        EXPECT_EQ(replacement.path().get_item(CPath::item_parent), beside) << staging;
        EXPECT_TRUE(replacement.write("newer"));
        ASSERT_TRUE(replacement.commit());
    }
    EXPECT_EQ(ContentsOf(target), "newer");
}

// A target in a folder of very many files, which its own writers clear, is made in the folder given, which
// the write clears, and its own folder isn't listed: what a stopped program left there stays.
TEST(FileReplacement, LeavesTheTargetsFolderUnlistedWhereAskedTo)
{
    const TemporaryFolder folder;
    const pid_t ended = EndedProcess();
    const CPath top = folder / "Library.Data", target = folder.write("Library.Data/SpotLight/.list", "old");
    const CPath beside = top / "SpotLight";
    folder.write("Library.Data/" + staged(ended), "half");
    folder.write("Library.Data/SpotLight/" + staged(ended), "half");
    {
        CFileReplacement replacement(target, CFileReplacement::Flush::OnCommit, top.native(),
                                     CFileReplacement::Clearing::StagingFolderOnly);
        EXPECT_EQ(replacement.path().get_item(CPath::item_parent), top);
        EXPECT_TRUE(replacement.write("new"));
        ASSERT_TRUE(replacement.commit());
    }
    EXPECT_EQ(ContentsOf(target), "new");
    // The ended process's file is gone from the folder given, while the one beside the target, of
    // the same owner, stays: clearing went by folder here, not by owner alone.
    EXPECT_THAT(listing(top), ElementsAre(beside));
    EXPECT_THAT(listing(beside), testing::UnorderedElementsAre(target, beside / staged(ended)));
}

TEST(FileOperations, LeaveTheOldFileWhenTheDiskIsFull)
{
    const TemporaryFolder folder;
    const CPath large = folder.write("large", std::string(100000, 'x')),
                target = folder.write("target", "old");
    bool succeeded = false;
    {
        const FileSizeLimit limit(1000);
        // The copy is tried only when the write has failed, as it should; had the write succeeded,
        // the result is true already and the test fails all the same.
        succeeded =
            CFileUtils::write(target, std::string(2000, 'x')) || CFileUtils::copy(large, target, true);
    }
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(ContentsOf(target), "old");
    EXPECT_THAT(listing(folder.path()), ElementsAre(large, target));
}

TEST(FileOperations, CopyKeepsTheTimeAndNeverCostsTheTarget)
{
    const TemporaryFolder folder;
    const CPath source = folder.write("source", "new"), target = folder.write("target", "old");
    const FileTime time(1'000'000'000s);
    SetFileTime(source, time);
    fs::create_hard_link(target.native(), (folder / "same").native());

    // Three of these are the target itself: by its name, by another spelling and by a second hard
    // link. A comparison of path texts would miss the last two, and opening the target for writing
    // would empty the source.
    for (const CPath& wrong :
         {folder / "missing", target, folder / "./target", folder / "same", folder.path()})
        EXPECT_FALSE(CFileUtils::copy(wrong, target, true)) << wrong.utf8();
    EXPECT_FALSE(CFileUtils::copy(source, target));
    EXPECT_FALSE(CFileUtils::rename(source, target));
    EXPECT_EQ(ContentsOf(target), "old");

    EXPECT_TRUE(CFileUtils::copy(source, target, true));
    EXPECT_EQ(ContentsOf(target), "new");
    EXPECT_EQ(GetFileTime(target), time);
    // The difference is in whole seconds, cut towards zero: 10.9 seconds earlier gives -10, where
    // rounding would give -11.
    EXPECT_EQ(CompareFileTime(time, time + 10900ms), -10);
    EXPECT_TRUE(CFileUtils::rename(source, folder / "Source"));
    EXPECT_FALSE(source.exists());
}

// A file manager's tags and the address that a browser noted a download came from go with a copy.
TEST(FileOperations, CopyKeepsExtendedAttributes)
{
    const TemporaryFolder folder;
    const auto tag = [](const CPath& path, const std::string& value) {
        return ::setxattr(path.native().c_str(), "user.xdg.tags", value.data(), value.size(), 0) == 0;
    };
    const auto tagOf = [](const CPath& path) {
        std::string value(64, '\0');
        const ssize_t size = ::getxattr(path.native().c_str(), "user.xdg.tags", value.data(), value.size());
        return size < 0 ? std::string("none") : value.substr(0, size);
    };
    const CPath paper = folder.write("a/paper.pdf", "%PDF"), inner = folder.write("a/sub/notes.txt", "n");
    if (!tag(paper, "read,cited"))
        GTEST_SKIP() << "this file system holds no extended attributes";
    const std::string address = "https://example.org/paper.pdf";
    ASSERT_EQ(::setxattr(paper.native().c_str(), "user.xdg.origin.url", address.data(), address.size(), 0),
              0);
    ASSERT_TRUE(tag(inner, "draft") && tag(folder / "a/sub", "project"));
    // Set last, since an ordinary user can write user attributes only to a file open to their
    // writing, and this leaves the owner reading alone. The copy ends with these permissions too,
    // so it needs its attributes before them.
    fs::permissions(paper.native(), fs::perms::owner_read | fs::perms::group_read);

    ASSERT_TRUE(CFileUtils::copy(paper, folder / "copy.pdf"));
    EXPECT_EQ(tagOf(folder / "copy.pdf"), "read,cited");
    std::string copied(64, '\0');
    copied.resize(std::max<ssize_t>(0, ::getxattr((folder / "copy.pdf").native().c_str(),
                                                  "user.xdg.origin.url", copied.data(), copied.size())));
    EXPECT_EQ(copied, address);
    EXPECT_EQ(fs::status((folder / "copy.pdf").native()).permissions(),
              fs::perms::owner_read | fs::perms::group_read);

    ASSERT_TRUE(CDir::copy(folder / "a", folder / "b"));
    EXPECT_EQ(tagOf(folder / "b/paper.pdf"), "read,cited");
    EXPECT_EQ(tagOf(folder / "b/sub"), "project");
    EXPECT_EQ(tagOf(folder / "b/sub/notes.txt"), "draft");
    EXPECT_EQ(tagOf(folder / "b"), "none");
}

TEST(FileOperations, FolderCopyReplacesTheWholeTarget)
{
    const TemporaryFolder folder;
    folder.write("a/sub/.hidden", "1");
    folder.write("b/stale", "2");
    EXPECT_FALSE(CDir::copy(folder / "a", folder / "b"));
    // A copy into its own subfolder would go on into what it has just made, and the next one, from
    // inside the target, would lose its source when the target is replaced.
    EXPECT_FALSE(CDir::copy(folder / "a", folder / "a/sub/inner", true));
    EXPECT_FALSE(CDir::copy(folder / "a/sub", folder / "a", true));

    // The target is given as plain text, since joining with `/` would drop the separator at its
    // end.
    EXPECT_TRUE(CDir::copy(folder / "a", folder.path().wide() + L"/b/", true));
    EXPECT_EQ(ContentsOf(folder / "b/sub/.hidden"), "1");
    EXPECT_THAT(listing(folder / "b"), ElementsAre(folder / "b/sub"));
    EXPECT_THAT(listing(folder.path()), ElementsAre(folder / "a", folder / "b"));
}

TEST(FileOperations, RemovingAFolderFollowsNoLink)
{
    const TemporaryFolder folder;
    const CPath kept = folder.write("outside/kept", "1");
    ASSERT_TRUE(CDir::create(folder / "doomed/deep"));
    for (const char* link : {"doomed/deep/link", "link"})
        fs::create_directory_symlink((folder / "outside").native(), (folder / link).native());

    EXPECT_TRUE(CDir::remove(folder / "doomed"));
    // To the system a link's name with a slash at the end means the folder it leads to. The link
    // must go nonetheless, and `outside/kept` stay.
    EXPECT_TRUE(CDir::remove(folder.path().wide() + L"/link/"));
    EXPECT_FALSE(CDir::remove(folder / "doomed"));
    EXPECT_FALSE(CDir::remove(CPath()));
    EXPECT_THAT(listing(folder.path()), ElementsAre(folder / "outside"));
    EXPECT_TRUE(kept.exists());
}

TEST(FileOperations, MeasureFiles)
{
    const TemporaryFolder folder;
    const CPath file = folder.write("Digits.PDF", "123456789");
    EXPECT_EQ(CFileUtils::size(file), 9);
    EXPECT_EQ(CalculateCRC32Sum(file), 0xCBF43926);
    // Both give 0 for a folder. That is also the sum of an empty file, so a sum of 0 alone doesn't
    // tell a failure.
    EXPECT_FALSE(CFileUtils::size(folder.path()) || CalculateCRC32Sum(folder.path()));
}

TEST(TemporaryFiles, LieInAPrivateFolder)
{
    const CSystemPath temporary(CSystemPath::user_temp);
    EXPECT_EQ(fs::status(temporary.native()).permissions(), fs::perms::owner_all);
    CPath scratch;
    {
        const CTemporaryFolder folder;
        scratch = folder.path();
        EXPECT_EQ(scratch.get_item(CPath::item_parent), temporary);
        ASSERT_TRUE(CFileUtils::write(folder / "QM00001000", ""));
        // 4096 is 0x1000, whose name the file just written has taken, so the search goes one down
        // to 0xfff.
        EXPECT_EQ(CFileUtils::temp_file("QM", scratch, 4096), folder / "QM00000fff");
    }
    EXPECT_FALSE(scratch.exists());

    // What a program that was stopped left there goes when the next folder is made, and only that.
    const pid_t ended = EndedProcess();
    for (const pid_t owner : {ended, getpid(), pid_t(1)}) {
        ASSERT_TRUE(CDir::create(temporary / (staged(owner) + "/Copy.Data")));
        ASSERT_TRUE(CFileUtils::write(temporary / (staged(owner) + "/Copy.Data/paper.pdf"), "copied"));
    }
    {
        const CTemporaryFolder folder;
        EXPECT_TRUE(folder.path()
                        .get_item(CPath::item_name)
                        .utf8()
                        .starts_with(".qm-" + Orvane::CP::StagingOwner() + "-"));
        EXPECT_FALSE((temporary / staged(ended)).exists());
        EXPECT_TRUE((temporary / staged(getpid())).exists() && (temporary / staged(1)).exists());
    }
    // The temporary folder outlives the test, and these two owners still run, so clearing would
    // leave their entries there.
    for (const pid_t owner : {getpid(), pid_t(1)})
        ASSERT_TRUE(CDir::remove(temporary / staged(owner)));

    // As if another user had made it.
    fs::permissions(temporary.native(), fs::perms::all);
    EXPECT_NE(CSystemPath(CSystemPath::user_temp), temporary);
    // Put back, or later users of the folder in this run would be sent elsewhere as well.
    fs::permissions(temporary.native(), fs::perms::owner_all);
}

TEST(SharedObject, IsLoadedByPathAlone)
{
    CDLL byName("libz.so.1");
    EXPECT_FALSE(byName.load());
    // On Linux a null handle makes `dlsym` search the whole process, where zlib's `crc32` may well
    // be found. Nothing loaded has to mean nothing found.
    EXPECT_EQ(byName.get_function("crc32"), nullptr);

    CDLL byPath(CPath(Platform::Folders::modules()) / "libqm_foundation.so");
    ASSERT_TRUE(byPath.load()) << byPath.error();
    EXPECT_NE(byPath.get_function("crc32"), nullptr);
    EXPECT_EQ(byPath.get_function("NoSuchFunction"), nullptr);
}
