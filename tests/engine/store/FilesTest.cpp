/*
 * Runs a library through its attachment, figure, copy, paste and bulk calls and compares the names
 * and contents left on disk with what the records still use. The fixture gives each test one
 * record that has a figure and an attached PDF. Edits add, rename or drop links in an
 * IPdfCollection::Edit, the tests store its text in a record or leave it unstored, and UpdateFiles
 * then releases what the new text no longer names. Several tests plant leftovers under the name of
 * a running or an ended process and reopen the library to see which of them survive.
 */
#include "engine/store/StoreTest.h"

#include "engine/store/files/DataFolder.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/prefs/Preferences.h"
#include "services/IDatabaseScrap.h"
#include "support/EndedProcess.h"
#include "support/HeldPool.h"

#include <QThreadPool>

#include <fstream>

#include <unistd.h>

namespace {

// Passed wherever a test expects the given file name back, so that the result doesn't hang on the
// auto-rename preference, which applies when empty options are passed.
const RenameOptions kKeepName{RenameOptions::Scheme::KeepName};

// Walks two levels, the area and then the folders in it, so staging files and notes at the data
// folder's top don't show up. Names come back without their folders and sorted, because a
// directory walk has no fixed order and the tests compare with ElementsAre.
std::vector<std::string> storedFiles(IDatabase& library)
{
    std::vector<std::string> names;
    for (const char* area : {"PDF", "Figures"}) {
        for (const CPath& folder : CDir(CPath(library.GetDataFolder()) / area)) {
            for (const CPath& file : CDir(folder))
                names.push_back(file.get_item(CPath::item_name).utf8());
        }
    }
    std::ranges::sort(names);
    return names;
}

// Throws on failure because ASSERT macros work only in functions that return void; GoogleTest
// reports the exception as a failure of the running test.
CBasePtr<IImageCollection> figuresOf(IDatabase& library)
{
    CBasePtr<IImageCollection> figures;
    ThrowOnError(GetDatabaseExtension()->GetImageCollection(library, figures));
    return figures;
}

// The Figure field holds a key and not a path, so the collection has to resolve it before the file
// can be read.
std::string figureOf(IDatabase& library, const RecordId& id)
{
    std::string path;
    ThrowOnError(figuresOf(library)->GetFigurePath(TextOf(id, Field::Figure), path));
    return ContentsOf(path);
}

// The figure is added first since the record needs its key, and the PDF is attached last since
// that needs the record's id.
class Files : public testing::Test {
protected:
    void SetUp() override
    {
        std::string key;
        ThrowOnError(
            figuresOf(*library)->AddFigure(library.folder().write("plot.png", "picture").utf8(), key));
        // Later tests build on these values: two authors separated by a carriage return, of which
        // names use the first one's surname, and a title with characters that a file name can't
        // hold.
        id = library.add({{Field::Author, L"Li, Bo\rOtt, A."},
                          {Field::Year, L"2001"},
                          {Field::Title, L"Cells: a/b?"},
                          {Field::Figure, Common::UTF8ToWide(key)}});
        library.attach(id, library.folder().write("paper.pdf", "text"));
    }

    TestLibrary library;
    RecordId id;
};

} // namespace

TEST_F(Files, StayWhileAnyRecordUsesThem)
{
    const std::string links = TextOf(id, Field::FileAttachments);
    const RecordId sharer = library.add({{Field::FileAttachments, Common::UTF8ToWide(links)}});
    // Cutting the link at its last slash leaves one that names the folder around paper.pdf.
    // Deleting the record that holds it must not take the folder's files along while another
    // record uses them.
    const RecordId folderLink =
        library.add({{Field::FileAttachments, Common::UTF8ToWide(links.substr(0, links.rfind('/')))}});
    const auto trashed = Trash(library, {id});
    ASSERT_OK(library->DeleteRecords(*ListOf({sharer, folderLink}), nullptr));
    // The first argument is the field's text before a change and the second the text after it, so
    // this gives up the PDF. It stays because the record in the Trash still links to it.
    ASSERT_OK(FilesOf(*library)->UpdateFiles(links, ""));
    EXPECT_THAT(storedFiles(*library), ElementsAre("paper.pdf", "plot.png"));

    ASSERT_OK(library.trash()->DeleteRecords(*trashed, nullptr));
    EXPECT_THAT(storedFiles(*library), IsEmpty());
    // The library stored a copy, so releasing it leaves the file that was attached untouched.
    EXPECT_EQ(ContentsOf(library.folder() / "paper.pdf"), "text");
}

TEST_F(Files, AreCopiedWithTheirRecordsUnlessTheCopyIsCancelled)
{
    TestLibrary other;
    CBasePtr<IRecordList> copies;
    const auto records = ListOf({id, library.add({{Field::Title, L"Second"}})});
    // Counts 0 and 1 let the copying go on and 2 stops it. Whatever was copied up to then has to
    // be gone again, hence the empty folders below.
    const auto cancelling = CreateInstance<ScriptedProgress>([](int done) { return done < 2; });
    EXPECT_EQ(other->CopyRecords(*records, cancelling.get(), copies), Status::Cancelled);
    EXPECT_THAT(storedFiles(*other), IsEmpty());

    ASSERT_OK(other->CopyRecords(*records, nullptr, copies));
    // With the originals deleted before the copies are read, the contents must come from files
    // that belong to the other library.
    ASSERT_OK(library->DeleteRecords(*records, nullptr));
    EXPECT_EQ(ContentsOf(AttachmentOf(copies->GetRecordID(0))), "text");
    EXPECT_EQ(figureOf(*other, copies->GetRecordID(0)), "picture");
}

TEST_F(Files, APasteDeliversThemAsCopiedAfterTheTrashWasEmptied)
{
    // The copy is written on the pool, which waits until the record has changed and gone to the Trash.
    std::optional<HeldPool> pool(*QThreadPool::globalInstance());
    CBasePtr<IScrapBytes> copied;
    ASSERT_OK(GetDatabaseScrap()->WriteRecords(*library.all(), copied));
    // Shows that the pool really is held. Were the bytes written already, changing and trashing
    // the record below would prove nothing about the delay.
    EXPECT_FALSE(copied->IsWritten());
    library.change(id, {{Field::Title, L"Changed after the copy"}});
    const auto trashed = Trash(library, {id});
    // Lets the pool write while the record is still in the Trash; the next line then deletes the
    // record for good, so the paste can't fall back on it.
    pool.reset();
    ASSERT_OK(library.trash()->DeleteRecords(*trashed, nullptr));
    std::string scrap;
    ASSERT_OK(copied->GetBytes(nullptr, scrap));

    CBasePtr<IRecordList> pasted;
    // Three damaged scraps: plain text, one that lacks its last byte, and one with the byte at
    // offset 100 overwritten. The last needs a scrap of at least 100 bytes, as replace throws
    // std::out_of_range beyond the end.
    for (const std::string& broken :
         {std::string("text"), scrap.substr(0, scrap.size() - 1), std::string(scrap).replace(100, 1, "!")})
        EXPECT_EQ(GetDatabaseScrap()->ReadRecords(broken, *library, nullptr, pasted),
                  Status::ConversionError);
    ASSERT_OK(GetDatabaseScrap()->ReadRecords(scrap, *library, nullptr, pasted));
    // The original has left the library, so a count of 1 is the good paste alone and the refused
    // ones added no record.
    EXPECT_EQ(library->GetRecordCount(), 1);
    EXPECT_EQ(TextOf(pasted->GetRecordID(0), Field::Title), "Cells: a/b?");
    EXPECT_EQ(ContentsOf(AttachmentOf(pasted->GetRecordID(0))), "text");
    EXPECT_THAT(storedFiles(*library), ElementsAre("paper.pdf", "plot.png"));
}

TEST_F(Files, NoLinkKeyOrNameLeadsOutOfTheDataFolder)
{
    const CPath secret = library.folder().write("secret.pdf", "secret");
    // PDF/out now leads to the folder that holds secret.pdf. A link through it has no ".." in its
    // text, so it can be caught only by looking at where the path really ends.
    std::filesystem::create_directory_symlink(library.folder().path().native(),
                                              library->GetDataFolder() + "/PDF/out");
    // Two links climb with "..", one of them behind an ordinary folder name, one names nothing and
    // one goes through the symbolic link. Each still counts as a link, so at(0) is valid, but its
    // path is empty and giving it up succeeds without removing a file.
    for (const char* link : {"attached-doc://../../secret.pdf", "attached-doc://x/../../../secret.pdf",
                             "attached-doc://", "attached-doc://out/secret.pdf"}) {
        EXPECT_EQ(FilesOf(*library)->GetLinks(link).at(0).path, "") << link;
        ASSERT_OK(FilesOf(*library)->UpdateFiles(link, ""));
    }
    // A relative climb, a climb that starts with the Figures folder, and an absolute path.
    // Removing by such a key reports success and does nothing, which the check of the secret's
    // contents confirms.
    for (const std::string& key :
         {std::string("../secret.pdf"), std::string("Figures/../../secret.pdf"), secret.utf8()}) {
        std::string path;
        EXPECT_EQ(figuresOf(*library)->GetFigurePath(key, path), Status::NotFound) << key;
        ASSERT_OK(figuresOf(*library)->RemoveFigures({&key, 1}, ""));
    }
    EXPECT_EQ(ContentsOf(secret), "secret");

    IPdfCollection::Edit edit{TextOf(id, Field::FileAttachments)};
    // Of the new name just the last part counts, so the file becomes up.pdf inside the data
    // folder.
    ASSERT_OK(FilesOf(*library)->RenameLink(0, "../../../up.pdf", edit));
    // The leading slash is dropped, the carriage return becomes a space and the name is cut to 200
    // characters with its extension kept: "a b" is 3, then 193 of the 300 c's, then 4 for ".pdf".
    ASSERT_OK(FilesOf(*library)->AddLink({.name = "/a\rb" + std::string(300, 'c') + ".pdf", .bytes = "x"},
                                         true, kKeepName, {}, edit));
    // A superset, because storedFiles also follows PDF/out and so lists what lies in the library's
    // own folder.
    EXPECT_THAT(storedFiles(*library),
                testing::IsSupersetOf({std::string("up.pdf"), "a b" + std::string(193, 'c') + ".pdf"}));
}

TEST_F(Files, AnAbandonedEditLeavesWhatWasSaved)
{
    const auto files = FilesOf(*library);
    IPdfCollection::Edit edit{TextOf(id, Field::FileAttachments)};
    // AddLink gets empty options below, so the name comes from this preference. It is global and
    // is reset after the loop to keep it from reaching other tests.
    Common::Preferences::nPdfAutoRenameOption = static_cast<int>(RenameOptions::Scheme::AuthorYear);
    for (int time = 0; time < 2; ++time)
        ASSERT_OK(files->AddLink(
            {.name = "download.PDF", .bytes = "new"}, true, {},
            [&](Field field) { return TextOf(id, field); }, edit));
    Common::Preferences::nPdfAutoRenameOption.reset();
    ASSERT_OK(files->RenameLink(0, "renamed.pdf", edit));
    // The same download added twice gives Li-2001.pdf and Li-2001-2.pdf, with the extension in
    // lower case; "-" sorts before ".". Renaming made renamed.pdf beside paper.pdf, since the
    // saved record still links to the old name.
    EXPECT_THAT(storedFiles(*library),
                ElementsAre("Li-2001-2.pdf", "Li-2001.pdf", "paper.pdf", "plot.png", "renamed.pdf"));

    // addedLinks covers the renamed copy as well as both downloads, so giving them all up returns
    // the folder to what the record uses.
    ASSERT_OK(files->UpdateFiles(edit.addedLinks, ""));
    EXPECT_THAT(storedFiles(*library), ElementsAre("paper.pdf", "plot.png"));
    Status status = Status::Ok;
    // Links the outside file without copying it, the same one again and again, as duplicates are
    // accepted. The loop ends with the first add that is refused.
    while (status == Status::Ok)
        status = files->AddLink({(library.folder() / "paper.pdf").utf8()}, false, kKeepName, {}, edit);
    EXPECT_EQ(status, Status::LinkLimit);
    // The refused add left the field's text alone, so it holds exactly the limit.
    EXPECT_EQ(std::ssize(files->GetLinks(edit.fieldText)), files->GetLinkLimit());
}

// A title that a file name can't hold, and the one that a PDF's file gives the reference made for it.
TEST_F(Files, AreNamedAfterFieldsThatAFileNameCouldNotHold)
{
    // Characters that can't be used turn into spaces, runs of spaces shrink to one and the ends
    // are trimmed. An extension already in the title isn't doubled. A tab counts as a space, but a
    // carriage return ends the title, so "of it" is dropped.
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"<p0001.pdf>", "p0001.pdf"},
        {L"<name: with colon.PDF>", "name with colon.pdf"},
        {L"Cells: a/b? \"x\" <y> | z*", "Cells a b x y z.pdf"},
        {L"Two\tlines\rof it", "Two lines.pdf"},
    };
    for (const auto& [title, name] : cases) {
        IPdfCollection::Edit edit;
        for (int time = 0; time < 2; ++time)
            ASSERT_OK(FilesOf(*library)->AddLink(
                {.name = "download.pdf", .bytes = "new"}, true, {RenameOptions::Scheme::Title},
                [&](Field field) { return field == Field::Title ? Common::ToUTF8(title) : ""; }, edit));
        std::vector<std::string> names;
        for (const auto& link : FilesOf(*library)->GetLinks(edit.fieldText))
            names.push_back(CPath(link.path).get_item(CPath::item_name).utf8());
        // Takes off the 4 characters of ".pdf" to build the name that the second, equal download
        // must get.
        const std::string stem(name, std::string_view(name).size() - 4);
        EXPECT_THAT(names, ElementsAre(name, stem + "-2.pdf")) << Common::ToUTF8(title);
    }
}

// A program killed while it copied a file into the data folder leaves the copy, or the folder made for it, at
// the folder's top under its staging name. Opening the library clears that away, and so does the next file
// that comes in; a copy that a running program is making stays.
TEST_F(Files, WhatAStoppedCopyLeftGoesWhenTheLibraryOpensOrTheNextFileComesIn)
{
    const pid_t ended = EndedProcess();
    const CPath data = library->GetDataFolder();
    const auto staged = [](pid_t owner, const char* rest) {
        return ".qm-" + Orvane::CP::StagingOwner(owner) + "-" + rest;
    };
    // Library.Data is the folder that GetDataFolder returns for this library, so what is written
    // here is what hidden() lists.
    const auto leave = [&](const std::string& name) {
        library.folder().write(CPath("Library.Data") / name, "half");
    };
    // The test's own process is the running program, so this file has to outlive both clearings.
    const std::string running = staged(getpid(), "3");
    leave(running);
    // Covers both shapes of leftover, a single file and a folder with a file in it. It is called
    // twice because opening the library and attaching a file are checked separately.
    const auto leaveStoppedCopies = [&] {
        leave(staged(ended, "1"));
        leave(staged(ended, "2") + "/paper.pdf");
    };
    const auto hidden = [&] {
        std::vector<std::string> names;
        for (const CPath& item : CDir(data)) {
            if (const std::string name = item.get_item(CPath::item_name).utf8(); name.starts_with('.'))
                names.push_back(name);
        }
        return names;
    };

    leaveStoppedCopies();
    library.reopen();
    EXPECT_THAT(hidden(), ElementsAre(running));
    leaveStoppedCopies();
    library.attach(id, library.folder().write("second.pdf", "second"));
    EXPECT_THAT(hidden(), ElementsAre(running));
    EXPECT_THAT(storedFiles(*library), ElementsAre("paper.pdf", "plot.png", "second.pdf"));
}

// An edit makes its files before the record that uses them is stored, and gives up those that it takes out
// after: a program stopped before it settled leaves what it noted, and the next opening of the library
// releases each file that no record uses. What a running program notes stays until it settles.
TEST_F(Files, WhatAStoppedEditMadeOrGaveUpGoesWhenTheLibraryOpensUnlessARecordUsesIt)
{
    const CPath data = library->GetDataFolder();
    const auto notes = [&] {
        std::vector<CPath> found;
        for (const CPath& item : CDir(data)) {
            if (item.get_item(CPath::item_name).utf8().starts_with(".qmdoubt-"))
                found.push_back(item);
        }
        return found;
    };
    {
        // These interfaces and the edit end with the block, before the library is reopened.
        const auto files = FilesOf(*library);
        const auto figures = figuresOf(*library);
        IPdfCollection::Edit edit{TextOf(id, Field::FileAttachments)};
        ASSERT_OK(files->AddLink({.name = "stored.pdf", .bytes = "stored"}, true, kKeepName, {}, edit));
        // Index 0 is paper.pdf, which the record had before the edit. The file stays on disk for
        // now, and once the next line stores the text nothing uses it.
        ASSERT_OK(files->DeleteLink(0, edit));
        library.change(id, {{Field::FileAttachments, Common::UTF8ToWide(edit.fieldText)}});
        // Added after the record was stored and never stored itself, so no record comes to use it.
        ASSERT_OK(files->AddLink({.name = "unstored.pdf", .bytes = "unstored"}, true, kKeepName, {}, edit));
        // The key goes in as the record's present figure and comes out as the new one. The record
        // isn't updated, so plot.png stays in use and chart.png doesn't.
        std::string key = TextOf(id, Field::Figure);
        ASSERT_OK(figures->AddFigure(library.folder().write("chart.png", "chart").utf8(), key));
        // Three files were added and one was taken out, yet there are two notes, so changes share
        // a note.
        ASSERT_THAT(notes(), testing::SizeIs(2));
        EXPECT_THAT(storedFiles(*library),
                    ElementsAre("chart.png", "paper.pdf", "plot.png", "stored.pdf", "unstored.pdf"));

        // As a kill leaves them: noted by a process that has ended.
        const std::string running = Orvane::CP::StagingOwner(),
                          ended = Orvane::CP::StagingOwner(EndedProcess());
        // notes() has collected the paths before the first rename, so the renaming can't disturb
        // the directory walk. The owner must occur in the name, for replace throws when find
        // returns npos.
        for (const CPath& note : notes()) {
            std::string name = note.get_item(CPath::item_name).utf8();
            ASSERT_TRUE(
                CFileUtils::rename(note, data / name.replace(name.find(running), running.size(), ended)));
        }
    }
    library.reopen();
    // Reopening released paper.pdf, unstored.pdf and chart.png and kept the two files that the
    // record names.
    EXPECT_THAT(storedFiles(*library), ElementsAre("plot.png", "stored.pdf"));
    EXPECT_THAT(notes(), IsEmpty());

    // Settled, an edit leaves no note.
    const auto files = FilesOf(*library);
    IPdfCollection::Edit edit{TextOf(id, Field::FileAttachments)};
    ASSERT_OK(files->AddLink({.name = "given up.pdf", .bytes = "x"}, true, kKeepName, {}, edit));
    // Passing the record's saved text as the new one gives up the added file and settles the edit,
    // which removes its note.
    ASSERT_OK(files->UpdateFiles(edit.addedLinks, TextOf(id, Field::FileAttachments)));
    EXPECT_THAT(notes(), IsEmpty());
    EXPECT_THAT(storedFiles(*library), ElementsAre("plot.png", "stored.pdf"));
}

// Beside an attached file, writers of earlier versions made their copies, as a save of notes did before it
// was made at the data folder's top, and a kill left them there. Neither opening the library nor the next
// file that comes in walks the folders of attachments for them, but a file that is replaced or removed clears
// its own folder, so that the folder goes with its last file. What a running program makes stays, and so does
// a staging name that tells no machine, whose program may be at work on another.
TEST_F(Files, WhatAStoppedWriterLeftBesideAFileGoesWhenTheFileIsReplacedOrRemoved)
{
    const pid_t ended = EndedProcess();
    const auto staged = [](pid_t owner) { return ".qm-" + Orvane::CP::StagingOwner(owner) + "-1"; };
    const std::string noMachine = ".qm-" + std::to_string(ended) + "-1";
    const RecordId other = library.add({{Field::Title, L"Other"}});
    library.attach(other, library.folder().write("second.pdf", "second"));
    const Engine::DataFolder data(library.path());
    const auto fileOf = [&](const RecordId& record) {
        return data.fileOf(
            Engine::FileLink::AllIn(Field::FileAttachments, TextOf(record, Field::FileAttachments)).at(0));
    };
    // Resolved now, because the second path is checked after its record is gone.
    const CPath paper = fileOf(id), second = fileOf(other);
    const CPath besidePaper = paper.get_item(CPath::item_parent),
                besideSecond = second.get_item(CPath::item_parent);
    const auto hiddenIn = [](const CPath& folder) {
        std::vector<std::string> names;
        for (const CPath& item : CDir(folder))
            if (const std::string name = item.get_item(CPath::item_name).utf8(); name.starts_with('.'))
                names.push_back(name);
        std::ranges::sort(names);
        return names;
    };
    for (const std::string& name : {staged(ended), staged(getpid()), noMachine})
        std::ofstream((besidePaper / name).native()) << "half";
    std::ofstream((besideSecond / staged(ended)).native()) << "half";

    library.reopen();
    library.attach(id, library.folder().write("third.pdf", "third"));
    // Still three: neither the reopening nor the new attachment touched this folder.
    EXPECT_EQ(hiddenIn(besidePaper).size(), 3u);
    // Link 0 is still paper.pdf after third.pdf was attached. The new contents go under the old
    // path, so the record's link stays valid.
    data.replace(Engine::FileLink::AllIn(Field::FileAttachments, TextOf(id, Field::FileAttachments)).at(0),
                 library.folder().write("new.pdf", "new"));
    EXPECT_EQ(ContentsOf(paper), "new");
    EXPECT_THAT(hiddenIn(besidePaper), testing::UnorderedElementsAre(staged(getpid()), noMachine));

    // Replacing a file cleared its own folder and not the neighbour's.
    EXPECT_THAT(hiddenIn(besideSecond), ElementsAre(staged(ended)));
    // Deleting the last record that uses the file removes the file, the leftover beside it and
    // then the folder, which could not go while the leftover was in it.
    ASSERT_OK(library.trash()->DeleteRecords(*Trash(library, {other}), nullptr));
    EXPECT_FALSE(second.exists());
    EXPECT_FALSE(besideSecond.exists());
}

TEST_F(Files, AreConvertedAndRenamedInBulkWithCounts)
{
    // Three kinds of link in one field, separated by carriage returns: a web address, a file that
    // doesn't exist and, added next, an existing file outside the data folder.
    IPdfCollection::Edit edit{"https://example.invalid/a.pdf\r/nowhere/gone.pdf"};
    ASSERT_OK(FilesOf(*library)->AddLink({library.folder().write("ü #1.pdf", "outside").utf8()}, false,
                                         kKeepName, {}, edit));
    const RecordId untitled = library.add({{Field::FileAttachments, Common::UTF8ToWide(edit.fieldText)}});
    const auto extension = GetDatabaseExtension();
    const auto countsOf = [&](const std::function<Status(LinkCounts&)>& action) {
        LinkCounts counts;
        ThrowOnError(action(counts));
        return std::array{counts.records, counts.changed, counts.empty, counts.failed};
    };

    // One record had links to convert. The outside file was copied in, gone.pdf is the one
    // failure, and the web address counts as neither.
    EXPECT_THAT(
        countsOf([&](auto& counts) { return extension->ConvertLinks(*library.all(), nullptr, counts); }),
        ElementsAre(1, 1, 0, 1));
    EXPECT_THAT(
        countsOf([&](auto& counts) { return extension->ConvertFigures(*library.all(), nullptr, counts); }),
        ElementsAre(1, 1, 0, 0));
    const RenameOptions options{RenameOptions::Scheme::Custom, {Field::Author, Field::Title}};
    // The fixture's PDF is renamed from author and title. The other record has neither field, so
    // it counts as empty and "ü #1.pdf" keeps its name.
    EXPECT_THAT(countsOf([&](auto& counts) {
                    return extension->RenameAttachments(*library.all(), options, nullptr, counts);
                }),
                ElementsAre(1, 1, 1, 0));
    EXPECT_THAT(storedFiles(*library), ElementsAre("Li-Cells a b.pdf", "plot.png", "ü #1.pdf"));
    EXPECT_EQ(ContentsOf(AttachmentOf(id)), "text");
    // Converting the figure emptied its field while plot.png stayed stored, and the PDF is still
    // the record's first attachment.
    EXPECT_EQ(TextOf(id, Field::Figure), "");

    CBasePtr<IRecordList> missing;
    ASSERT_OK(extension->FindMissingLinks(*library.all(), nullptr, missing));
    EXPECT_THAT(IdsOf(*missing), ElementsAre(untitled));
}
