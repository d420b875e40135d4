#include "desktop/files/CompressRecsDlgController.h"
#include "desktop/files/CompressedLibrary.h"
#include "desktop/shell/documents/StagingFolder.h"
#include "desktop/shell/groups/ILibraryGroups.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/text/Utf8.h"
#include "foundation/zip/CZipReader.h"
#include "foundation/zip/CZipWriter.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"
#include "support/EndedProcess.h"
#include "support/FullDisk.h"
#include "support/NextDialog.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"

#include <QDir>
#include <QDirIterator>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStorageInfo>
#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

std::vector<std::string> namesIn(const CPath& folder)
{
    std::vector<std::string> names;
    for (const CPath& item : CDir(folder))
        names.push_back(item.get_item(CPath::item_name).utf8());
    return names;
}

// What the files below a folder hold.
std::vector<std::string> contentsIn(const CPath& folder)
{
    std::vector<std::string> contents;
    for (QDirIterator file(folder.qstring(), QDir::Files, QDirIterator::Subdirectories); file.hasNext();)
        contents.push_back(ContentsOf(file.next().toStdString()));
    return contents;
}

std::vector<std::string> titlesOf(const ILibraryWindow* library)
{
    CBasePtr<OVServices::IRecordList> all;
    return library && library->getDatabase()->GetAllRecords(all) == Status::Ok ? TextsOf(*all, Field::Title)
                                                                               : std::vector<std::string>();
}

// One entry of zeros, deflated no better than deflate does it, which claims more than the disk holds. After a
// full flush, deflate makes the same bytes of the same block again.
void writeBomb(const CPath& archive, std::uint64_t atLeast)
{
    constexpr uInt kBlock = 16 << 20;
    const std::string zeros(kBlock, '\0');
    std::string compressed(deflateBound(nullptr, kBlock) + 64, '\0');
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const auto compress = [&](const std::string& in, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream.avail_in = static_cast<uInt>(in.size());
        stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
        stream.avail_out = static_cast<uInt>(compressed.size());
        deflate(&stream, flush);
        return compressed.substr(0, compressed.size() - stream.avail_out);
    };
    const std::string block = compress(zeros, Z_FULL_FLUSH), ending = compress("", Z_FINISH);
    deflateEnd(&stream);

    const std::uint64_t blocks = atLeast / kBlock + 1;
    const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), kBlock);
    uLong crc = blockCrc;
    for (std::uint64_t done = 1; done < blocks; ++done)
        crc = crc32_combine64(crc, blockCrc, kBlock);
    zipFile zip = zipOpen64(archive.utf8().c_str(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(zip);
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip2_64(zip, "PDF/large.pdf", &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_BEST_COMPRESSION, 1, 1),
              ZIP_OK);
    for (std::uint64_t done = 0; done < blocks; ++done)
        ASSERT_EQ(zipWriteInFileInZip(zip, block.data(), static_cast<unsigned>(block.size())), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, ending.data(), static_cast<unsigned>(ending.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZipRaw64(zip, blocks * kBlock, crc), ZIP_OK);
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// The hidden items of a folder.
QStringList hiddenIn(const CPath& folder)
{
    return QDir(folder.qstring())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .filter(QRegularExpression("^\\."));
}

class LibraryFiles : public ApplicationTest {
protected:
    LibraryFiles()
    {
        for (const wchar_t* title : {L"Aardvark", L"Badger", L"Coyote", L"Dingo", L"Emu"})
            ids.push_back(source.add({{Field::Title, title}, {Field::Keywords, title}}));
        source.attach(ids[1], source.folder().write("paper.pdf", "%PDF"));
    }

    ILibraryWindow& openSource()
    {
        source.close();
        launch({source.path()});
        activate(documents().frontDocument()->window());
        return *documents().frontDocument();
    }

    // Through the dialog, with these radio buttons chosen.
    CPath compress(const QStringList& choices, const CPath& name = "Refs.qmkx")
    {
        OnNextDialog([choices](QDialog& dialog) {
            for (const QString& choice : choices)
                dialog.findChild<QRadioButton*>(choice)->click();
            dialog.accept();
        });
        filePanels.answer(folder / name);
        EXPECT_TRUE(run("file.compressedLibrary"));
        return folder / name;
    }

    static ILibraryWindow* open(const CPath& path)
    {
        return documents().openDocumentWithContentsOfFile(path);
    }

    // The staging folder in `in` of an expansion of the source into Refs.qmk, by a process that has ended, as
    // it set out: the library and its data folder in it, named there for the target.
    CPath stoppedExpansion(const CPath& in, pid_t ended) const
    {
        const CPath staging = in / (".quillmark-" + Orvane::CP::StagingOwner(ended) + "-x");
        EXPECT_TRUE(CDir::create(staging));
        std::filesystem::copy(source.path().native(), (staging / "expanded.qmk").native());
        std::filesystem::copy((source.folder() / "Library.Data").native(),
                              (staging / "expanded.Data").native(), std::filesystem::copy_options::recursive);
        std::filesystem::create_hard_link((staging / "expanded.qmk").native(), (staging / "sent").native());
        EXPECT_TRUE(CFileUtils::write(staging / "target", "Refs.qmk"));
        return staging;
    }

    TestLibrary source;
    std::vector<RecordId> ids;
};

TEST_F(LibraryFiles, AWholeLibraryComesBackWithItsFilesAndCanBeMailed)
{
    openSource();
    const ILibraryWindow* expanded = open(compress({"email"}));
    EXPECT_EQ(titlesOf(expanded).size(), 5u);
    EXPECT_EQ(namesIn(folder / "Refs.Data/PDF").size(), 1u);
    EXPECT_THAT(launches.takeLaunches(), ElementsAre(HasSubstr("Refs.qmkx")));
}

// A long name of a library takes lines in Compress Library, which stays within the screen, where the dialog
// grew as wide as the name, past the screen's edge.
TEST_F(LibraryFiles, ALongNameOfTheLibraryLeavesCompressLibraryWithinTheScreen)
{
    ILibraryWindow& named = launchWithLibrary(
        "Hip Fracture Rehabilitation in Older Adults Living in the Community, with the Pilot "
        "Study, the Main Trial and the Follow-Up at Two Years.qmk");
    const CompressRecsDlgController dialog(named);
    EXPECT_LE(dialog.sizeHint().width(), dialog.screen()->availableSize().width());
}

TEST_F(LibraryFiles, APartialCopyHoldsNoTraceOfWhatWasLeftOut)
{
    ILibraryWindow& library = openSource();
    library.selectRecords(*ListOf({ids[1], ids[3]}));
    const CPath archive = compress({"selected", "withoutAttachments"});

    CZipReader reader;
    ASSERT_TRUE(reader.Open(archive));
    for (const std::string& name : reader.EntryNames())
        EXPECT_FALSE(
            QByteArray::fromStdString(reader.ReadEntry(name).value_or("")).toLower().contains("coyote"))
            << name;
    EXPECT_THAT(titlesOf(open(archive)), ElementsAre("Badger", "Dingo"));
    EXPECT_FALSE((folder / "Refs.Data/PDF").exists());
    EXPECT_EQ(titlesOf(&library).size(), 5u);
}

TEST_F(LibraryFiles, AGroupTravelsWithoutTheOthers)
{
    ILibraryGroups& groups = *openSource().providers().find<ILibraryGroups>();
    groups.postGroup(L"Kept", ListOf({ids[0]}).get());
    groups.postGroup(L"Private", ListOf({ids[2]}).get(), groups.createGroupSet(L"Secrets"));
    const std::string kept = groups.groupSets().front().groups.at(0).id;
    ASSERT_TRUE(CreateCompressedLibrary(*documents().frontDocument()->getDatabase(),
                                        {groups.recordsOf(kept), kept}, folder / "Refs.qmkx"));

    ILibraryWindow* expanded = open(folder / "Refs.qmkx");
    ASSERT_THAT(titlesOf(expanded), ElementsAre("Aardvark"));
    const auto sets = expanded->providers().find<ILibraryGroups>()->groupSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_THAT(sets[0].groups, ElementsAre(testing::Field(&GroupInfo::name, L"Kept")));
}

TEST_F(LibraryFiles, AFailedCompressionIsReportedAndMailsNothing)
{
    openSource();
    compress({"email"}, "no/such/folder/Refs.qmkx");
    EXPECT_THAT(alerts.takeTexts(),
                ElementsAre(StartsWith(L"The compression of library Library.qmk failed.")));
    EXPECT_THAT(launches.takeLaunches(), testing::IsEmpty());
}

TEST_F(LibraryFiles, WhatIsNoCompressedLibraryLeavesNothingBehind)
{
    openSource();
    std::vector<std::string> archives{"just text"};
    for (const char* entry : {"readme.txt", "../escape"}) {
        CZipWriter writer;
        writer.AddEntry(entry, "text");
        archives.push_back(writer.SaveToBytes());
    }
    for (const std::string& bytes : archives) {
        EXPECT_FALSE(open(folder.write("Refs.qmkx", bytes)));
        EXPECT_THAT(alerts.takeTexts(),
                    ElementsAre(StartsWith(
                        L"Quillmark cannot open this file.  The file is not a valid compressed library.")));
        EXPECT_THAT(namesIn(folder.path()), ElementsAre("Refs.qmkx"));
    }
}

// Each entry a file, or a link to what it holds where the bool says so.
std::string archiveWithLinks(const std::vector<std::tuple<const char*, const char*, bool>>& entries)
{
    const CPath file = CPath(QDir::tempPath().toStdString()) / "links.zip";
    zipFile zip = zipOpen64(file.utf8().c_str(), APPEND_STATUS_CREATE);
    EXPECT_TRUE(zip);
    for (const auto& [name, contents, link] : entries) {
        zip_fileinfo info{};
        info.external_fa = (link ? 0120777u : 0100644u) << 16;
        EXPECT_EQ(zipOpenNewFileInZip4_64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                          Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                          Z_DEFAULT_STRATEGY, nullptr, 0, 3 << 8 | 20, 0, 0),
                  ZIP_OK);
        EXPECT_EQ(zipWriteInFileInZip(zip, contents, static_cast<unsigned>(std::strlen(contents))), ZIP_OK);
        EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
    const std::string bytes = CFileUtils::read(file).value_or("");
    CFileUtils::remove(file);
    return bytes;
}

// A link that leads out of the library's folder, or nowhere, or that an entry would be written through, is
// no part of a library: the archive is refused in words, as one that is no archive.
TEST_F(LibraryFiles, AnArchiveWhoseLinksLeadOutIsRefusedInWords)
{
    openSource();
    const std::vector<std::tuple<const char*, const char*, bool>> archives[] = {
        {{"PDF", "../../../outside", true}},
        {{"PDF", "nowhere", true}},
        {{"PDF", "../../..", true}, {"PDF/outside", "written", false}},
    };
    for (const auto& entries : archives) {
        SCOPED_TRACE(std::get<1>(entries.front()));
        EXPECT_FALSE(open(folder.write("Refs.qmkx", archiveWithLinks(entries))));
        EXPECT_THAT(alerts.takeTexts(),
                    ElementsAre(StartsWith(
                        L"Quillmark cannot open this file.  The file is not a valid compressed library.")));
        EXPECT_THAT(namesIn(folder.path()), ElementsAre("Refs.qmkx"));
    }
}

// An entry that expands as no file of a library would, a PDF or a text, is refused before anything is
// written, as one of 4 GB of zeros in a few megabytes is, even where the disk has room for it.
TEST_F(LibraryFiles, AnArchiveThatExpandsAsNoLibraryWouldWritesNothingAndSaysWhy)
{
    openSource();
    const CPath bomb = folder / "Bomb.qmkx";
    // More than the whole disk, which no space that other programs free while it runs can make room for.
    constexpr std::uint64_t kMargin = 1 << 30;
    for (const std::uint64_t size :
         {std::uint64_t(4) << 30,
          static_cast<std::uint64_t>(QStorageInfo(folder.path().qstring()).bytesTotal()) + kMargin}) {
        SCOPED_TRACE(size);
        writeBomb(bomb, size);
        CZipReader reader;
        ASSERT_TRUE(reader.Open(bomb));
        EXPECT_GT(reader.ExpandedSize(), 1000 * CFileUtils::size(bomb).value_or(0));
        EXPECT_FALSE(open(bomb));
        EXPECT_THAT(alerts.takeTexts(),
                    ElementsAre(AllOf(HasSubstr(L"“PDF/large.pdf” would expand to more than 100 times"),
                                      HasSubstr(L"made to fill the disk"))));
        EXPECT_THAT(namesIn(folder.path()), ElementsAre("Bomb.qmkx"));
    }

    // An entry that claims less than it holds is stopped where its claim ends, and one that claims more than
    // its data can make is no archive.
    CZipWriter writer;
    writer.AddEntry("PDF/a.pdf", std::string(100'000, 'x'));
    const std::string whole = writer.SaveToBytes();
    for (const std::uint32_t claim : {1000u, 500'000'000u}) {
        std::string claiming = whole;
        for (const std::size_t at : {std::size_t(22), whole.find("PK\1\2") + 24})
            claiming.replace(at, 4, std::string(reinterpret_cast<const char*>(&claim), 4));
        EXPECT_FALSE(open(folder.write("Claims.qmkx", claiming)));
        EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(claim == 1000 ? L"damaged" : L"not a valid")));
        EXPECT_THAT(namesIn(folder.path()), ElementsAre("Bomb.qmkx", "Claims.qmkx"));
    }
}

// A library that compresses as libraries do is weighed against the room where it would go.
TEST_F(LibraryFiles, AnArchiveIsWeighedAgainstTheRoomWhereItGoes)
{
    FullDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << "no disk of its own can be mounted here";
    openSource();
    const CPath archive = disk.path() / "Refs.qmkx";
    ASSERT_TRUE(CFileUtils::write(archive, *CFileUtils::read(compress({}))));
    disk.fill();
    EXPECT_FALSE(open(archive));
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(AllOf(HasSubstr(L"needs"), HasSubstr(L"are free"))));
    EXPECT_FALSE((disk.path() / "Refs.qmk").exists());
    EXPECT_FALSE((disk.path() / "Refs.Data").exists());
}

TEST_F(LibraryFiles, ExpandingReplacesALibraryOnlyWhenToldToAndWhenItIsClosed)
{
    openSource();
    const CPath archive = compress({});
    ILibraryWindow& former = newLibrary("Refs.qmk");

    alerts.answer(L"Yes");
    EXPECT_FALSE(open(archive));
    EXPECT_EQ(alerts.takeTexts().size(), 2u);
    ASSERT_TRUE(documents().closeDocument(former));

    alerts.answer(L"No");
    EXPECT_FALSE(open(archive));
    alerts.answer(L"Yes");
    EXPECT_EQ(titlesOf(open(archive)).size(), 5u);
    // The library is named as every alert names a file, not by its path.
    EXPECT_THAT(alerts.takeTexts(), testing::Each(testing::StartsWith(L"Refs.qmk already exists.")));
}

TEST_F(LibraryFiles, AnArchiveWhoseNameLeavesTheLibrarysLogNoRoomIsExpandedUnderAShorterName)
{
    const ILibraryWindow& library = openSource();
    // The archive's name has as many bytes with its extension, "é" two of them. The library's is one byte
    // shorter, and its log's three longer: from 253 on the user is asked for another, shorter name.
    for (const std::size_t bytes : {252, 253, 254, 255}) {
        SCOPED_TRACE(bytes);
        const std::wstring stem =
            std::wstring((bytes - 5) % 2, L'a') + std::wstring((bytes - 5) / 2, L'\u00E9');
        const CPath archive = compress({}, stem + L".qmkx");
        ASSERT_EQ(archive.get_item(CPath::item_name).utf8().size(), bytes);
        const bool fits = bytes - 1 <= OVServices::IDatabaseService::kLongestLibraryName;
        const std::wstring name = fits ? stem + L".qmk" : stem.substr(0, stem.size() - 2) + L".qmk";
        std::wstring proposed;
        if (!fits)
            filePanels.answer(folder / name, 0, [&](const FilePanel& panel) { proposed = panel.name; });
        ILibraryWindow* expanded = open(archive);
        ASSERT_TRUE(expanded);
        EXPECT_EQ(titlesOf(expanded).size(), 5u);
        EXPECT_FALSE(expanded->getDatabase()->IsReadOnly());
        EXPECT_EQ(CPath(expanded->getDatabase()->GetPath()).get_item(CPath::item_name).wide(), name);
        if (!fits) {
            // Cut between two characters, to fit.
            EXPECT_THAT(Common::ToUTF8(proposed).size(),
                        testing::AllOf(testing::Ge(250u), testing::Le(251u)));
            EXPECT_TRUE(proposed.ends_with(L"\u00E9.qmk")) << Common::ToUTF8(proposed);
        }
        ASSERT_TRUE(documents().closeDocument(*expanded));
        activate(library.window());
    }
}

// What an expansion into Refs.qmk leaves when it is killed on the way, in place of a former library or not:
// the expanded library is whole or the target is as it was, once the library is opened, and nothing hidden
// is left. The next expansion or new library in the folder, or opening another library there, may come
// first: it clears all but a former library that is still needed, as one is until the new library is there,
// also when the kill came as the former library went, which goes before the names that tell so.
TEST_F(LibraryFiles, AnExpansionStoppedOnItsWayLeavesTheLibraryWholeOrAsItWas)
{
    enum class Stopped { BeforeTheFirstMove, BetweenTheMoves, AfterBoth, AsTheFormerGoes };
    enum class First { Nobody, Writer, OpeningAnother };
    source.close();
    launchWithLibrary();
    const pid_t ended = EndedProcess();
    int made = 0;
    for (const Stopped stopped : {Stopped::BeforeTheFirstMove, Stopped::BetweenTheMoves, Stopped::AfterBoth,
                                  Stopped::AsTheFormerGoes}) {
        for (const bool replacing : {false, true}) {
            for (const First first : {First::Nobody, First::Writer, First::OpeningAnother}) {
                SCOPED_TRACE(testing::Message() << "stopped " << static_cast<int>(stopped) << ", replacing "
                                                << replacing << ", first " << static_cast<int>(first));
                const CPath in = folder / ("made-" + std::to_string(++made));
                const CPath target = in / "Refs.qmk";
                const CPath staging = stoppedExpansion(in, ended);
                if (replacing) {
                    ASSERT_TRUE(CDir::create(staging / "former"));
                    CBasePtr<OVServices::IDatabase> former;
                    ASSERT_EQ(
                        GetDatabaseService()->CreateDatabase((staging / "former/Refs.qmk").utf8(), former),
                        Status::Ok);
                    ASSERT_EQ(former->Close(), Status::Ok);
                    ASSERT_TRUE(CDir::create(staging / "former/Refs.Data/PDF"));
                    ASSERT_TRUE(
                        CFileUtils::write(staging / "former/Refs.Data/PDF/former.pdf", "%PDF former"));
                }
                if (stopped != Stopped::BeforeTheFirstMove)
                    ASSERT_TRUE(CFileUtils::rename(staging / "expanded.qmk", target));
                if (stopped == Stopped::AfterBoth || stopped == Stopped::AsTheFormerGoes)
                    ASSERT_TRUE(CFileUtils::rename(staging / "expanded.Data", in / "Refs.Data"));
                if (stopped == Stopped::AsTheFormerGoes && replacing)
                    ASSERT_TRUE(CFileUtils::remove(staging / "former/Refs.qmk"));

                if (first != First::Nobody) {
                    if (first == First::Writer)
                        const StagingFolder next(in / "Other.qmk");
                    else
                        FinishStoppedReplacement(in / "Other.qmk");
                    EXPECT_EQ((in / "Refs.Data").exists(), stopped != Stopped::BeforeTheFirstMove);
                    EXPECT_EQ(staging.exists(), replacing && stopped == Stopped::BeforeTheFirstMove);
                }
                const ILibraryWindow* opened = open(target);
                const std::vector<std::wstring> told = alerts.takeTexts();
                if (stopped != Stopped::BeforeTheFirstMove) {
                    EXPECT_EQ(titlesOf(opened).size(), 5u);
                    EXPECT_THAT(contentsIn(in / "Refs.Data/PDF"), ElementsAre("%PDF"));
                    EXPECT_THAT(told, testing::IsEmpty());
                } else if (replacing) {
                    EXPECT_THAT(titlesOf(opened), testing::IsEmpty());
                    EXPECT_TRUE(opened);
                    EXPECT_THAT(contentsIn(in / "Refs.Data/PDF"), ElementsAre("%PDF former"));
                    EXPECT_THAT(told, ElementsAre(HasSubstr(L"has been put back as it was")));
                } else {
                    EXPECT_FALSE(opened);
                    EXPECT_THAT(told, ElementsAre(HasSubstr(L"could not be found")));
                }
                EXPECT_THAT(hiddenIn(in), testing::IsEmpty());
            }
        }
    }
}

// An expansion stopped between its library's file and its data folder gives the data folder to the file that
// it sent, not to a library without one that has come to the target since: a new library without
// attachments, one whose data folder the user removed, or another program's, which the user may still open
// as it is. The expansion's library then stays hidden beside it, whole. A staging folder of an earlier
// version, which kept no second name of the file that it sent, counts the file at the target as its own. The
// move of a program still at work is left to it.
TEST_F(LibraryFiles, AStoppedExpansionGivesItsDataFolderOnlyToTheFileThatItSent)
{
    source.close();
    launchWithLibrary();
    const pid_t ended = EndedProcess();
    struct Case {
        bool sentNamed, replacedSince, writerFirst, running = false;
    };
    int made = 0;
    for (const Case row : {Case{true, true, false}, Case{true, true, true}, Case{false, false, false},
                           Case{false, false, true}, Case{true, false, true, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "named " << row.sentNamed << ", replaced " << row.replacedSince << ", writer first "
                     << row.writerFirst << ", running " << row.running);
        const CPath in = folder / ("came-" + std::to_string(++made)), target = in / "Refs.qmk";
        const CPath staging = stoppedExpansion(in, row.running ? getpid() : ended);
        if (!row.sentNamed)
            ASSERT_TRUE(CFileUtils::remove(staging / "sent"));
        ASSERT_TRUE(CFileUtils::rename(staging / "expanded.qmk", target));
        if (row.replacedSince) {
            ASSERT_TRUE(CFileUtils::remove(target));
            const CPath other = folder / ("other-" + std::to_string(made) + ".qmk");
            CBasePtr<OVServices::IDatabase> created;
            ASSERT_EQ(GetDatabaseService()->CreateDatabase(other.utf8(), created), Status::Ok);
            ASSERT_EQ(created->Close(), Status::Ok);
            ASSERT_TRUE(CFileUtils::copy(other, target));
            alerts.answer(L"Open");
        }

        if (row.writerFirst) {
            const StagingFolder next(in / "Next.qmk");
        }
        if (row.running) {
            alerts.answer(L"Cancel");
            EXPECT_FALSE(open(target));
            EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"is missing")));
            EXPECT_FALSE((in / "Refs.Data").exists());
            EXPECT_THAT(contentsIn(staging / "expanded.Data/PDF"), ElementsAre("%PDF"));
            continue;
        }
        const ILibraryWindow* opened = open(target);
        ASSERT_TRUE(opened);
        if (row.replacedSince) {
            EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"is missing")));
            EXPECT_THAT(titlesOf(opened), testing::IsEmpty());
            EXPECT_THAT(contentsIn(in / "Refs.Data"), testing::IsEmpty());
            EXPECT_THAT(contentsIn(staging / "expanded.Data/PDF"), ElementsAre("%PDF"));
            EXPECT_TRUE((staging / "sent").exists());
        } else {
            EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
            EXPECT_EQ(titlesOf(opened).size(), 5u);
            EXPECT_THAT(contentsIn(in / "Refs.Data/PDF"), ElementsAre("%PDF"));
            EXPECT_THAT(hiddenIn(in), testing::IsEmpty());
        }
    }
}

TEST_F(LibraryFiles, AnOlderLibraryIsConvertedIntoACopy)
{
    source.close();
    MakeFirstVersion(source.path());
    const std::string original = ContentsOf(source.path());
    launchWithLibrary();

    alerts.answer(L"Yes");
    filePanels.answer(folder / "Library-Converted.qmk");
    EXPECT_EQ(titlesOf(open(source.path())).size(), 5u);
    EXPECT_EQ(filePanels.takePanels().at(0).name, L"Library-Converted.qmk");
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
    EXPECT_TRUE(ContentsOf(source.path()) == original);
}

TEST_F(LibraryFiles, ConvertingAPackageInPlaceSparesTheUsersOwnFiles)
{
    source.close();
    MakeFirstVersion(source.path());
    const CPath package = folder / "Refs.qmkp";
    folder.write("Refs.qmkp/X-backup.Data/mine.txt", "mine");
    CFileUtils::rename(source.path(), package / "X.QMK");
    CFileUtils::rename(source.folder() / "Library.Data", package / "X.Data");
    launchWithLibrary();

    alerts.answer(L"Yes");
    alerts.answer(L"Replace");
    filePanels.answer(package);
    EXPECT_EQ(titlesOf(open(package)).size(), 5u);
    EXPECT_EQ(alerts.takeTexts().size(), 2u);
    EXPECT_EQ(ContentsOf(package / "X-backup.Data/mine.txt"), "mine");
    EXPECT_EQ(namesIn(package / "X.Data/PDF").size(), 1u);
}

TEST_F(LibraryFiles, SaveAsPackageMovesBothPartsUnlessTheNameIsTaken)
{
    ILibraryWindow& library = openSource();
    // The online mode's library holds what an online search found, and is no file of the user's.
    ASSERT_TRUE(library.providers().find<ILibraryGroups>()->changeMode(DisplayMode::Online));
    for (const char* command : {"file.saveAsPackage", "file.compressedLibrary"})
        EXPECT_FALSE(stateOf(command, library.window()).enabled) << command;
    ASSERT_TRUE(library.providers().find<ILibraryGroups>()->changeMode(DisplayMode::Local));
    for (const char* command : {"file.saveAsPackage", "file.compressedLibrary"})
        EXPECT_TRUE(stateOf(command, library.window()).enabled) << command;

    CDir::create(source.folder() / "Library.qmkp");
    run("file.saveAsPackage");
    EXPECT_THAT(alerts.takeTexts(), ElementsAre(HasSubstr(L"already exists")));

    CDir::remove(source.folder() / "Library.qmkp");
    run("file.saveAsPackage");
    EXPECT_THAT(namesIn(source.folder().path()), ElementsAre("Library.qmkp", "paper.pdf"));
    EXPECT_EQ(titlesOf(documents().frontDocument()).size(), 5u);
}

} // namespace
