/*
 * Checks that archives written by CZipWriter come back unchanged through CZipReader and through
 * unzip and Python, and that the reader refuses archives that are damaged or would write outside
 * the destination. Each test gets a fresh temporary folder with paths in it, and one Watcher that
 * writer and reader share, through which a test follows progress or cancels. Entries are added
 * before Save or SaveToBytes, and an archive is opened before it is listed, read or unpacked.
 * Archives of an unusual shape come from archiveOf, archiveOf64Bits and writeWithLink. Where diff,
 * zip, unzip or python3 can't be run, the tests that need it fail.
 */
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/zip/CZipReader.h"
#include "foundation/zip/CZipWriter.h"
#include "support/TemporaryFolder.h"

#include <QProcess>
#include <gmock/gmock.h>

#include <random>

#include <zlib.h>

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

namespace {

// Stands in for the progress window and keeps what it was told. The prompt stays after
// EndProgress, which only clears showing, so a test can still look at it when the work is over.
struct Watcher : CBaseObject<OVServices::IProgress> {
    void BeginProgress(int, int, std::string_view text) override { prompt = text, showing = true; }
    void BeginProgressNoCancel(int, int, std::string_view) override {}
    void EndProgress() override { showing = false; }
    bool IncrementProgress() override { return true; }
    // The value is kept before it is compared, so percent holds the last report even when that
    // report cancels. False asks the caller to stop: with cancelAt at 50, a report of 49 goes on
    // and one of 50 stops.
    bool UpdateProgress(int value) override { return (percent = value) < cancelAt; }
    bool CheckProgress() override { return true; }
    bool IsIndeterminate() const override { return false; }

    std::string prompt;
    bool showing = false;
    int percent = 0;
    // Above 100, so that no percentage cancels until a test lowers it. At 0 even a first report of
    // 0 cancels.
    int cancelAt = 101;
};

// The generator starts from its default seed at each call, so equal sizes give equal bytes. A test
// can therefore make the expected content again instead of keeping it.
std::string noise(std::size_t size)
{
    std::string bytes(size, '\0');
    std::ranges::generate(bytes, std::minstd_rand());
    return bytes;
}

// A program that can't be started or that crashes gives a negative code, so it counts as failed,
// like any exit code but 0.
bool succeeds(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

// Names go to the writer just as they are given, which lets tests make archives with names such as
// "../x". Stored entries hold their content unchanged, so a test can find it in the bytes and
// damage it.
std::string archiveOf(std::vector<std::pair<std::string, std::string>> entries,
                      CZipWriter::Method method = CZipWriter::Method::Store)
{
    CZipWriter writer;
    for (const auto& [name, bytes] : entries)
        writer.AddEntry(name, bytes, method);
    return writer.SaveToBytes();
}

class Zip : public testing::Test {
protected:
    // Counts leftovers as well as results: a partial file left beside the archive or the unpacked
    // files raises the number.
    std::size_t itemsInFolder() const { return std::ranges::distance(CDir(folder.path())); }
    // Writes the archive as another system's program does, with a link of that name, `link`, and what the
    // statements (`z.writestr(...)`) put into it.
    bool writeWithLink(const QString& name, const QString& statements) const
    {
        QProcess python;
        // System 3 is Unix, whose file mode sits in the upper 16 bits of the attributes; 0o120000
        // in it marks a symbolic link and 0o777 gives its permissions. The content written for
        // such an entry is the link's target. Archive and name go in as arguments, so they need no
        // quoting within the script.
        python.start("python3", {"-c",
                                 "import sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                 "link = zipfile.ZipInfo(sys.argv[2])\n"
                                 "link.create_system = 3\n"
                                 "link.external_attr = 0o120777 << 16\n" +
                                     statements,
                                 archive.qstring(), name});
        return python.waitForFinished() && python.exitCode() == 0;
    }

    // Members are made in the order they are declared: the paths are built from the folder, and
    // the writer and reader take the watcher, so both must come first.
    TemporaryFolder folder;
    const CPath source = folder / "source", archive = folder / "a.zip", unpacked = folder / "unpacked";
    CBasePtr<Watcher> watcher = CreateInstance<Watcher>();
    CZipWriter writer{watcher};
    CZipReader reader{watcher};
};

} // namespace

TEST_F(Zip, AFolderComesBackIdenticalHereAndElsewhere)
{
    // An even number of seconds, since ZIP's basic time field counts in steps of two and would
    // round an odd one.
    const FileTime time(std::chrono::seconds(1'600'000'000));
    // Several megabytes, which go on their way to the disk a part at a time.
    SetFileTime(folder.write("source/PDF/é λ 😀.pdf", noise(2'500'001)), time);
    folder.write("source/.empty", "");
    // A backslash is a character of the name here, and no folder's end.
    folder.write("source/PDF/Smith\\Jones.pdf", "x");
    // An empty folder has no file whose path would imply it, so it comes back only if it has an
    // entry of its own, "nothing/".
    CDir::create(source / "nothing");
    writer.AddFileOrFolder(source);
    ASSERT_TRUE(writer.Save(archive));
    EXPECT_EQ(watcher->prompt, "Saving a.zip...");
    EXPECT_EQ(watcher->percent, 100);

    ASSERT_TRUE(reader.Open(archive) && reader.Unzip(unpacked));
    // Names are relative to the added folder, without "source/" in front, and those of folders end
    // in a slash. The order is that of the bytes: "P" (0x50) comes before "n" (0x6E), and "Smith"
    // before "é", whose first UTF-8 byte is 0xC3.
    EXPECT_THAT(reader.EntryNames(),
                ElementsAre(".empty", "PDF/", "PDF/Smith\\Jones.pdf", "PDF/é λ 😀.pdf", "nothing/"));
    EXPECT_TRUE(succeeds("diff", {"-r", source.qstring(), unpacked.qstring()}));
    EXPECT_EQ(GetFileTime(unpacked / "PDF/é λ 😀.pdf"), time);
    const CPath fresh = folder / "fresh";
    ASSERT_TRUE(reader.Unzip(fresh, CZipReader::Placement::Fresh));
    EXPECT_TRUE(succeeds("diff", {"-r", source.qstring(), fresh.qstring()}));
    EXPECT_EQ(GetFileTime(fresh / "PDF/é λ 😀.pdf"), time);

    const QString elsewhere = (folder / "elsewhere").qstring();
    // With -t, unzip only tests each entry against its checksum; the next call really unpacks, for
    // diff to compare.
    EXPECT_TRUE(succeeds("unzip", {"-tqq", archive.qstring()}));
    EXPECT_TRUE(succeeds("unzip", {"-qq", archive.qstring(), "-d", elsewhere}));
    EXPECT_TRUE(succeeds("diff", {"-r", source.qstring(), elsewhere}));
    // This reader goes by the flag that marks names as UTF-8.
    EXPECT_TRUE(
        succeeds("python3", {"-c", "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).getinfo(sys.argv[2])",
                             archive.qstring(), "PDF/é λ 😀.pdf"}));
}

TEST_F(Zip, WorksInMemory)
{
    writer.AddEntry("mimetype", "text/plain", CZipWriter::Method::Store);
    // No method is named here, and the size checked below shows that this default compresses:
    // stored, the entry alone would take 100,000 bytes.
    writer.AddEntry("a/b.xml", std::string(100'000, 'x'));
    const std::string bytes = writer.SaveToBytes();
    // A local header has 30 fixed bytes, then the name, then any extra field, then the content.
    // Finding name and content joined at 30 shows that the entry comes first, has no extra field
    // and isn't compressed.
    EXPECT_EQ(bytes.find("mimetypetext/plain"), 30u); // Where OpenDocument needs it.
    EXPECT_LT(bytes.size(), 1000u);

    ASSERT_TRUE(reader.OpenBytes(bytes));
    EXPECT_EQ(reader.ReadEntry("a/b.xml"), std::string(100'000, 'x'));
    // A name that isn't there gives nullopt and no ZipError, so callers can tell it from damage.
    EXPECT_EQ(reader.ReadEntry("missing"), std::nullopt);
    EXPECT_TRUE(reader.OpenBytes(archiveOf({})) && reader.Unzip(unpacked));
}

// A large entry is deflated in pieces at once, which readers take as one stream.
TEST_F(Zip, ALargeEntryComesBackIdenticalHereAndElsewhere)
{
    std::string text;
    std::minstd_rand random;
    // Each paragraph adds at most 48 characters, so the text ends less than 48 past 5,700,000. The
    // changing numbers make a piece that is lost, repeated or out of place show up in the
    // comparison.
    while (text.size() < 5'700'000)
        text += "<w:p><w:r><w:t>Paragraph " + std::to_string(random() % 100'000) + "</w:t></w:r></w:p>";
    for (const auto method : {CZipWriter::Method::DeflateFast, CZipWriter::Method::Deflate}) {
        // Each method gets a writer of its own, so its archive holds just the three entries added
        // here.
        CZipWriter large{watcher};
        large.AddEntry("small.xml", "<a/>");
        large.AddEntry("word/document.xml", text, method);
        // The odd size makes it unlikely that the last piece is a full one.
        large.AddEntry("uneven", text.substr(0, 2'000'001), method);
        ASSERT_TRUE(large.Save(archive));
        // The two large entries hold about 7.7 million bytes, which must shrink to under 1.9
        // million. This fails if the pieces are merely stored.
        EXPECT_LT(ContentsOf(archive).size(), text.size() / 3);

        ASSERT_TRUE(reader.Open(archive));
        EXPECT_EQ(reader.ReadEntry("word/document.xml"), text);
        EXPECT_EQ(reader.ReadEntry("uneven"), text.substr(0, 2'000'001));
        EXPECT_EQ(reader.ReadEntry("small.xml"), "<a/>");
        EXPECT_TRUE(succeeds("unzip", {"-tqq", archive.qstring()}));
        const QString elsewhere = (folder / "elsewhere").qstring();
        // The second method unpacks over the files of the first, and without -o unzip would ask
        // before it replaces them.
        EXPECT_TRUE(succeeds("unzip", {"-oqq", archive.qstring(), "-d", elsewhere}));
        EXPECT_EQ(ContentsOf(folder / "elsewhere/word/document.xml"), text);
    }
}

TEST_F(Zip, ACancelledOrFailedSaveLeavesNoArchive)
{
    const CPath file = folder.write("file", noise(200'000));
    // Only the path is taken down here, and the content is read while saving. That is why the
    // second Save below, after the file is removed, is the call that throws.
    writer.AddFileOrFolder(file);
    watcher->cancelAt = 50;
    // Cancelling returns false, while a file that can't be read throws. Either way the progress
    // must end and nothing may be left: the one item counted here is the source file.
    EXPECT_FALSE(writer.Save(archive));
    EXPECT_FALSE(watcher->showing);
    EXPECT_EQ(itemsInFolder(), 1u);

    folder.write("a.zip", "earlier");
    CFileUtils::remove(file);
    // The error names the file that couldn't be read, not the archive, so that a user knows which
    // one to look for.
    EXPECT_THAT([&] { (void)writer.Save(archive); }, ThrowsMessage<ZipError>(HasSubstr(file.utf8())));
    // An earlier archive stays as it was until a new one is complete. The source is gone by now,
    // so the single item counted next is this archive.
    EXPECT_EQ(ContentsOf(archive), "earlier");
    EXPECT_EQ(itemsInFolder(), 1u);
}

// In the shape that files and archives past 4 GiB take, with every size and offset in the 64-bit extension,
// and behind a program that unpacks it; the bench writes and reads such files.
std::string archiveOf64Bits(std::string_view name, std::string_view content)
{
    // Writes a number with its lowest byte first, as ZIP does: number(300, 2) gives the bytes 44
    // and 1, for 44 + 1 * 256.
    const auto number = [](std::uint64_t value, int bytes) {
        std::string text;
        for (int byte = 0; byte < bytes; ++byte)
            text += static_cast<char>(value >> (8 * byte));
        return text;
    };
    // All bits set in a 32-bit size or offset means that the real value is in the 64-bit
    // extension.
    const std::string none32 = number(0xFFFFFFFF, 4),
                      crc = number(crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                                         static_cast<uInt>(content.size())),
                                   4);
    // The 17 bytes in front aren't counted in the offsets of the entry and of the central
    // directory, but they are in the locator's. A reader has to notice the difference and add 17
    // to the others.
    const std::string prefix = "#!/bin/sh\nexit 0\n";
    // The full size, then the packed one; they are equal because the entry is stored.
    const std::string sizes = number(content.size(), 8) + number(content.size(), 8);
    // The extra field takes 20 bytes: 2 for its tag, 2 for its length and 16 for the two sizes.
    const std::string local = "PK\3\4" + number(45, 2) + number(0, 2) + number(0, 2) + number(0, 4) + crc +
                              none32 + none32 + number(name.size(), 2) + number(20, 2) + std::string(name) +
                              number(1, 2) + number(16, 2) + sizes + std::string(content);
    // Here the extra field takes 28 bytes, as the offset of the local header follows the sizes.
    // That offset is 0, counted from the end of the prefix.
    const std::string central =
        "PK\1\2" + number(45, 2) + number(45, 2) + number(0, 2) + number(0, 2) + number(0, 4) + crc + none32 +
        none32 + number(name.size(), 2) + number(28, 2) + number(0, 2) + number(0, 2) + number(0, 2) +
        number(0, 4) + none32 + std::string(name) + number(1, 2) + number(24, 2) + sizes + number(0, 8);
    // The 44 is the length of the record after this field: 2 + 2 + 4 + 4 and four numbers of 8.
    // Those are the entry count twice, then the directory's size and its offset without the
    // prefix.
    const std::string end64 = "PK\6\6" + number(44, 8) + number(45, 2) + number(45, 2) + number(0, 4) +
                              number(0, 4) + number(1, 8) + number(1, 8) + number(central.size(), 8) +
                              number(local.size(), 8);
    // Gives the position of the 64-bit record in the whole file, prefix included, so that a reader
    // coming from the end can reach it.
    const std::string locator =
        "PK\6\7" + number(0, 4) + number(prefix.size() + local.size() + central.size(), 8) + number(1, 4);
    // Counts, size and offset are all filled with ones, so this record alone says nothing of where
    // the directory is.
    const std::string end =
        "PK\5\6" + number(0, 4) + number(0xFFFF, 2) + number(0xFFFF, 2) + none32 + none32 + number(0, 2);
    return prefix + local + central + end64 + locator + end;
}

TEST_F(Zip, ReadsTheFormOfLargeFilesAndArchivesAndLinksDontLoop)
{
    ASSERT_TRUE(reader.OpenBytes(archiveOf64Bits("large.pdf", "%PDF-1.4")));
    EXPECT_THAT(reader.EntryNames(), ElementsAre("large.pdf"));
    EXPECT_EQ(reader.ExpandedSize(), 8u);
    EXPECT_EQ(reader.ReadEntry("large.pdf"), "%PDF-1.4");
    EXPECT_TRUE(reader.OpenBytes(archiveOf64Bits("a", "")));

    folder.write("source/a", "a");
    // The link leads back to the folder that holds it, so following it would give loop/a,
    // loop/loop/a and so on without end. It gets no entry at all, neither as a link nor as a
    // folder.
    fs::create_directory_symlink(source.native(), (source / "loop").native());
    writer.AddFileOrFolder(source);
    ASSERT_TRUE(writer.Save(archive) && reader.Open(archive));
    EXPECT_THAT(reader.EntryNames(), ElementsAre("a"));
}

// More entries than the end of the central directory can count take its 64-bit record.
TEST_F(Zip, MoreThan65535EntriesComeBack)
{
    constexpr int kEntries = 70'000;
    // Each entry's content is its own name, so an entry found under the wrong name shows at once.
    for (int entry = 0; entry < kEntries; ++entry)
        writer.AddEntry(std::to_string(entry), std::to_string(entry), CZipWriter::Method::Store);
    ASSERT_TRUE(writer.Save(archive));
    ASSERT_TRUE(reader.Open(archive));
    EXPECT_EQ(reader.EntryNames().size(), std::size_t(kEntries));
    // As a scanned paper's are read, each found by its name.
    for (const std::string& name : reader.EntryNames())
        ASSERT_EQ(reader.ReadEntry(name), name);
    EXPECT_TRUE(succeeds("unzip", {"-tqq", archive.qstring()}));
}

TEST_F(Zip, NamesCannotLeadOutOfTheDestination)
{
    // "a/../../x" enters one folder and leaves two, so counting the steps matters and not just the
    // first one. The good entry in front shows that nothing is written when a later name is
    // refused: not even the destination is made.
    for (const char* name : {"../x", "a/../../x", "..", "/etc/x", "/"}) {
        ASSERT_TRUE(reader.OpenBytes(archiveOf({{"first", "1"}, {name, "2"}})));
        EXPECT_FALSE(reader.Unzip(unpacked)) << name;
        EXPECT_EQ(itemsInFolder(), 0u);
    }
    // Two dots that only begin a name are no step upwards.
    ASSERT_TRUE(reader.OpenBytes(archiveOf({{"rooted/..x", "1"}})) && reader.Unzip(unpacked));
    EXPECT_EQ(ContentsOf(unpacked / "rooted/..x"), "1");
}

// As zip makes them with -y: the link itself, holding its target.
TEST_F(Zip, LinksComeBackAsLinksThatMayNotLeadOut)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> links; // In the archive's order.
        bool unzips;
    };
    // In the first case share/startup leads to lib/latest and from there to lib/file, so reading
    // it gives that file's content. A link to something that doesn't exist is refused too. In the
    // last case x/y/b is lib; taken by its spelling, b/../.. from x/y is x, which is inside, but
    // followed through b it is lib/../.., the folder above the destination.
    const Case cases[] = {
        {{{"lib/latest", "file"}, {"share/startup", "../lib/latest"}}, true},
        {{{"out", "../x"}}, false},
        {{{"rooted", "/etc"}}, false},
        {{{"nowhere", "lib/none"}}, false},
        // Each alone stays inside; the second leads out through the first.
        {{{"x/y/b", "../../lib"}, {"x/y/a", "b/../.."}}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.links.front().first);
        fs::remove_all(source.native());
        fs::remove_all(unpacked.native());
        folder.write("source/lib/file", "content");
        // zip adds to an archive that exists, so the links of the case before would stay in it.
        fs::remove(archive.native());
        for (const auto& [link, target] : row.links) {
            fs::create_directories((source / link).native().parent_path());
            // The target is kept as text and needn't exist, so links that dangle or lead out can
            // be made here as well.
            fs::create_symlink(target, (source / link).native());
        }
        QProcess zip;
        // Run inside the folder, zip records names relative to it, without the path of the
        // temporary folder.
        zip.setWorkingDirectory(source.qstring());
        zip.start("zip", {"-qry", archive.qstring(), "."});
        ASSERT_TRUE(zip.waitForFinished() && zip.exitCode() == 0) << "zip is missing";
        ASSERT_TRUE(reader.Open(archive));
        EXPECT_EQ(reader.Unzip(unpacked), row.unzips);
        for (const auto& [link, target] : row.links) {
            // is_symlink is false for a path that doesn't exist, so a refused archive must leave
            // none of its links, even those that would be harmless alone.
            EXPECT_EQ(fs::is_symlink((unpacked / link).native()), row.unzips);
            if (row.unzips)
                EXPECT_EQ(fs::read_symlink((unpacked / link).native()), target);
        }
        if (row.unzips)
            EXPECT_EQ(ContentsOf(unpacked / row.links.back().first), "content");
    }
}

// A file written under its own name in a fresh folder goes nowhere else, even where an entry made a link.
TEST_F(Zip, AFreshFolderIsNotWrittenThroughALinkOfTheSameName)
{
    // The link would be unpacked/a, leading to "outside" beside the destination. Opening
    // unpacked/a for writing in the usual way would create that file.
    ASSERT_TRUE(writeWithLink("a", "z.writestr(link, '../outside')\nz.writestr('a', 'content')\n"));
    ASSERT_TRUE(reader.Open(archive));
    EXPECT_THROW((void)reader.Unzip(unpacked, CZipReader::Placement::Fresh), ZipError);
    EXPECT_FALSE((folder / "outside").exists());
}

// Files are written several at once, after the folders and links: neither the order nor the spelling of a
// name may let a file be written through a link.
TEST_F(Zip, NothingIsWrittenBelowALinkWhereverItComes)
{
    // The first puts the file before the link; the other two spell a/x so that a plain comparison
    // of names with "a/" finds no match.
    const char* const orders[] = {
        "z.writestr('a/x', 'content')\nz.writestr(link, '../outside')\n",
        "z.writestr(link, '../outside')\nz.writestr('./a/x', 'content')\n",
        "z.writestr(link, '../outside')\nz.writestr('a//x', 'content')\n",
    };
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        fs::remove_all(unpacked.native());
        // The target has to exist, or writing a/x through the link would fail by itself and the
        // test would prove nothing.
        CDir::create(folder / "outside");
        ASSERT_TRUE(writeWithLink("a", order));
        ASSERT_TRUE(reader.Open(archive));
        for (const auto placement : {CZipReader::Placement::Replacing, CZipReader::Placement::Fresh}) {
            bool unzipped = true;
            // Unzip may refuse by returning false or by throwing; both count, since what matters
            // is what is left on the disk.
            try {
                unzipped = reader.Unzip(unpacked, placement);
            } catch (const ZipError&) {
                unzipped = false;
            }
            EXPECT_FALSE(unzipped);
            EXPECT_FALSE((folder / "outside/x").exists());
            EXPECT_FALSE(fs::is_symlink((unpacked / "a").native())) << "no link is left leading out";
        }
    }
}

// The system ends a name at a NUL: a link spelt "a", NUL and more is made as "a", and "a/x" would be written
// through it.
TEST_F(Zip, ANameThatHoldsANulIsRefused)
{
    CDir::create(folder / "outside");
    // An argument can't hold a NUL, so the name is written as "a#" and changed in the bytes
    // afterwards.
    ASSERT_TRUE(writeWithLink("a#", "z.writestr(link, '../outside')\nz.writestr('a/x', 'content')\n"));
    std::string bytes = ContentsOf(archive);
    // The name stands in the local header and again in the central directory, and both are
    // changed. One byte replaces another, so all offsets and lengths still fit, and the checksum
    // covers only the content.
    for (std::size_t at = 0; (at = bytes.find("a#", at)) != std::string::npos;)
        bytes[++at] = '\0';
    ASSERT_TRUE(reader.OpenBytes(bytes));
    // The reader can tell this from the names before anything is unpacked.
    EXPECT_FALSE(reader.StaysInsideDestination());
    for (const auto placement : {CZipReader::Placement::Replacing, CZipReader::Placement::Fresh}) {
        EXPECT_FALSE(reader.Unzip(unpacked, placement));
        EXPECT_FALSE((folder / "outside/x").exists());
        EXPECT_FALSE(fs::is_symlink((unpacked / "a").native()));
    }
}

// A link without a name of its own would take the place of the folder, and all that follows would go where
// it leads.
TEST_F(Zip, NoLinkTakesThePlaceOfTheFolder)
{
    for (const char* name : {"", "/", "./"}) {
        SCOPED_TRACE(name);
        fs::remove_all(unpacked.native());
        CDir::create(folder / "outside");
        // Were the destination itself made a link to "outside", the second entry would arrive as
        // outside/x.
        ASSERT_TRUE(writeWithLink(name, "z.writestr(link, '../outside')\nz.writestr('x', 'content')\n"));
        ASSERT_TRUE(reader.Open(archive));
        bool unzipped = true;
        try {
            unzipped = reader.Unzip(unpacked);
        } catch (const ZipError&) {
            unzipped = false;
        }
        EXPECT_FALSE(unzipped);
        EXPECT_FALSE(fs::is_symlink(unpacked.native()));
        EXPECT_FALSE((folder / "outside/x").exists());
    }
}

// A rooted name is unpacked inside, and a link of that name that is refused is taken away from there, not
// from where the name would lead outside.
TEST_F(Zip, ARefusedLinkOfARootedNameIsTakenAwayFromInside)
{
    const std::string victim = folder.write("victim.txt", "keep me").native();
    // The entry's name is the full path of a real file beside the destination, and its target
    // doesn't exist. Clearing up by that name as it stands would delete the file.
    ASSERT_TRUE(writeWithLink(QString::fromStdString(victim), "z.writestr(link, 'nowhere')\n"));
    ASSERT_TRUE(reader.Open(archive));
    EXPECT_FALSE(reader.Unzip(unpacked));
    EXPECT_EQ(ContentsOf(CPath(victim)), "keep me");
    EXPECT_FALSE(fs::is_symlink((unpacked / victim).native()));
}

// Of entries with one name, the last stays, as if they were written in turn.
TEST_F(Zip, TheLastEntryOfANameStays)
{
    // Odd numbers give ten entries named "twice", even ones file0 to file18, each with its own
    // size.
    for (int entry = 0; entry < 20; ++entry)
        writer.AddEntry(entry % 2 ? "twice" : "file" + std::to_string(entry), noise(100'000 + entry),
                        CZipWriter::Method::Store);
    // Far smaller than the others of its name, so if they were written at once and the last to
    // finish stayed, this one would probably lose.
    writer.AddEntry("twice", "last", CZipWriter::Method::Store);
    ASSERT_TRUE(reader.OpenBytes(writer.SaveToBytes()));
    for (const auto placement : {CZipReader::Placement::Replacing, CZipReader::Placement::Fresh}) {
        fs::remove_all(unpacked.native());
        ASSERT_TRUE(reader.Unzip(unpacked, placement));
        EXPECT_EQ(ContentsOf(unpacked / "twice"), "last");
        EXPECT_EQ(ContentsOf(unpacked / "file18"), noise(100'018));
    }
}

TEST_F(Zip, ADamagedOrCancelledEntryReplacesNothing)
{
    // The folder itself is the destination below, so the entry meets a file of its own name.
    const CPath target = folder.write("file", "earlier");
    std::string bytes = archiveOf({{"file", "content"}});
    watcher->cancelAt = 0;
    ASSERT_TRUE(reader.OpenBytes(bytes));
    EXPECT_FALSE(reader.Unzip(folder.path()));

    watcher->cancelAt = 101;
    // The entry is stored, so this changes its content to "kontent" and leaves the recorded
    // checksum as it was. The damage comes to light only once the content is read.
    bytes[bytes.find("content")] = 'k';
    ASSERT_TRUE(reader.OpenBytes(bytes));
    EXPECT_THROW((void)reader.Unzip(folder.path()), ZipError);
    EXPECT_FALSE(watcher->showing);
    EXPECT_EQ(ContentsOf(target), "earlier");
    // No partly written file may be left beside the earlier one.
    EXPECT_EQ(itemsInFolder(), 1u);
}

TEST_F(Zip, DamageAnywhereGivesAnErrorOrTheRightBytes)
{
    // Nothing has been saved yet, so this opens a file that doesn't exist; the error has to name
    // it.
    EXPECT_THAT([&] { reader.Open(archive); }, ThrowsMessage<ZipError>(HasSubstr(archive.utf8())));
    // Noise that hardly compresses, then a run that does, so the damage meets both kinds of
    // deflated data.
    const std::string content = noise(60) + std::string(500, 'x');
    const std::string whole = archiveOf({{"a", content}, {"b", content}}, CZipWriter::Method::Deflate);
    // At each position the archive is cut off, has one byte set to zero, or has four set to 0xFF.
    // In the last three positions fewer than four bytes are left to replace, so the archive also
    // grows: at the very end one byte becomes four.
    for (std::size_t position = 0; position < whole.size(); ++position) {
        for (const std::string& damaged :
             {whole.substr(0, position), std::string(whole).replace(position, 1, 1, '\0'),
              std::string(whole).replace(position, 4, 4, '\xFF')}) {
            try {
                // Failing to open, throwing and not finding "b" are all allowed, the last because
                // the damage may be in the name. Returning other bytes as if they were right is
                // not.
                if (reader.OpenBytes(damaged))
                    EXPECT_EQ(reader.ReadEntry("b").value_or(content), content) << position;
            } catch (const ZipError&) {
            }
        }
    }
}
