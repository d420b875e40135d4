#include "desktop/index/RecordMetadata.h"
#include "desktop/index/SpotlightFolder.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/StatusError.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/IndexEvents.h"
#include "platform/settings/PreferenceDomain.h"
#include "platform/settings/PropertyList.h"
#include "services/IDatabaseExtension.h"
#include "services/IDatabaseService.h"
#include "services/IRecordList.h"
#include "support/application/ApplicationTest.h"
#include "support/engine/TestLibrary.h"
#include "widgets/commands/CommandRouter.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThreadPool>

#include <sqlite3.h>

#include <array>
#include <filesystem>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;
using testing::HasSubstr;
using testing::Not;
using testing::UnorderedElementsAre;

namespace fs = std::filesystem;

namespace {

fs::perms modeOf(const QString& path)
{
    return fs::status(path.toStdString()).permissions();
}

QVariantMap readPropertyList(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? PropertyList::Read(file.readAll()).toMap() : QVariantMap();
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList recordFilesIn(const CPath& dataFolder)
{
    return QDir((dataFolder / "SpotLight").qstring()).entryList({"*.qmr"}, QDir::Files, QDir::Name);
}

struct Outcome {
    int status = -1;
    QString output;
    QString errors;
};

// With the index in the data folder of `dataHome`, when given.
void startQmindex(QProcess& process, const QStringList& arguments, const QString& dataHome = {})
{
    if (!dataHome.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", dataHome);
        process.setProcessEnvironment(environment);
    }
    process.start(Folders::programs() + "/qmindex", arguments);
}

Outcome finish(QProcess& process)
{
    // It may ask the application in this process, which must go on serving meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60'000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

Outcome qmindex(const QStringList& arguments, const QString& dataHome = {})
{
    QProcess process;
    startQmindex(process, arguments, dataHome);
    return finish(process);
}

// A record file as the application writes it, of a reference that holds these words.
void writeRecordFile(const QString& file, const QString& contents, const QString& displayName)
{
    QFile output(file);
    ASSERT_TRUE(output.open(QIODevice::WriteOnly));
    output.write(PropertyList::Write(QVariantMap{{"Contents", contents}, {"DisplayName", displayName}}));
}

// Its pages out of memory, as a large library's files are by the time they are indexed: it is read from the
// disk.
void leaveTheCache(const QString& file)
{
    const int descriptor = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    (void)::fdatasync(descriptor); // Only pages that are on the disk leave.
    (void)::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    ::close(descriptor);
}

// The real application in this process, with the real qmindex beside it.
class IndexTest : public ApplicationTest {
protected:
    IndexTest()
    {
        // The index is the profile's, which the tests of a run share: each starts with none.
        QDir(Folders::applicationData() + "/Quillmark/Index").removeRecursively();
        first = thesis.add({{Field::Author, L"Smith, Jane\rLee, Bo"},
                            {Field::SecondaryAuthor, L"Hart, Al"},
                            {Field::Year, L"2001"},
                            {Field::Title, L"Cell growth"},
                            {Field::Keywords, L"mitosis\rtissue"}});
        thesis.add({{Field::Year, L"2001"}, {Field::Title, L"Anonymous notes"}});
        thesis.add({{Field::Author, L"Lee, Bo"}, {Field::Title, L"Stars"}, {Field::Abstract, L"Quasars"}});
        thesis.close();
        notes.add({{Field::Title, L"Elsewhere"}});
        notes.close();
    }
    ~IndexTest() override { EventEndpoint::shared().close(); }

    static void setSupport(const QString& value)
    {
        PreferenceDomain::application().setValue("SupportSpotlightPref",
                                                 value.isEmpty() ? QVariant() : value);
    }
    CPath dataFolderOf(const TestLibrary& library) const
    {
        return library.path().qstring().chopped(4) + ".Data";
    }
    QString recordFile(const TestLibrary& library, int number) const
    {
        const QFileInfo file(library.path().qstring());
        return QString("%1/SpotLight/%2.%3.qmr")
            .arg(dataFolderOf(library).qstring(), file.completeBaseName())
            .arg(number);
    }
    // The files are written on a thread of their own; the flag that they carry the metadata comes last. A
    // thousand records take some seconds on a busy machine.
    void settleFiles(const TestLibrary& library) const
    {
        settle();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return DatabaseHasSpotlightSupport(dataFolderOf(library)); }, 60'000));
    }
    static EventReply askFor(const std::string& path, Platform::FourCC id = Index::kMetadataRequest)
    {
        EventValue parameters;
        parameters.set(Index::kFile, path);
        return EventEndpoint::shared()
            .connectTo(kDesktopProgram)
            ->call({Index::kMetadataEventClass, id, std::move(parameters)});
    }

    TestLibrary thesis{"Thesis"};
    TestLibrary notes{"Notes"};
    RecordId first;
};

} // namespace

TEST_F(IndexTest, KeepsTheRecordFilesOfALibraryAndTheirIndexCurrentWhenTheSettingSaysAlways)
{
    setSupport("0");
    launch({thesis.path()});
    settleFiles(thesis);
    const CPath data = dataFolderOf(thesis);
    EXPECT_THAT(recordFilesIn(data), UnorderedElementsAre("Thesis.1.qmr", "Thesis.2.qmr", "Thesis.3.qmr"));
    EXPECT_TRUE(DatabaseHasSpotlightSupport(data));
    EXPECT_TRUE(ShouldUpdateSpotlightSupport(data));

    const QVariantMap one = readPropertyList(recordFile(thesis, 1));
    EXPECT_EQ(one["RefType"].toString(), "Journal Article");
    EXPECT_EQ(one["Authors"].toStringList(), QStringList{"Smith, Jane\rLee, Bo"});
    EXPECT_EQ(one["Contributors"].toStringList(), (QStringList{"Smith, Jane\rLee, Bo", "Hart, Al"}));
    EXPECT_EQ(one["Keywords"].toStringList(), QStringList{"mitosis\rtissue"});
    EXPECT_EQ(one["RefID"].toString(), "1");
    EXPECT_EQ(one["DisplayName"].toString(), "Smith, 2001: \" Cell growth\" ");
    EXPECT_THAT(one["Contents"].toString().toStdString(), HasSubstr("Cell growth "));
    // Without an author, or without a year, no comma.
    EXPECT_EQ(readPropertyList(recordFile(thesis, 2))["DisplayName"].toString(),
              "2001: \" Anonymous notes\" ");
    const QVariantMap three = readPropertyList(recordFile(thesis, 3));
    EXPECT_EQ(three["DisplayName"].toString(), "Lee: \" Stars\" ");
    EXPECT_EQ(three["Abstract"].toString(), "Quasars");
    const auto found = [](const char* word) { return qmindex({"find", word}).output; };
    EXPECT_TRUE(QTest::qWaitFor([&] { return found("mitosis").contains("Thesis.1.qmr"); }, 20'000));

    // A change rewrites that one file; a record that goes takes its file along.
    const CBasePtr<OVServices::IDatabase> database = documents().frontDocument()->getUserDatabase();
    QMRecord changed = RecordOf(first);
    changed.SetField(Field::Title, CStyledString(L"Cell division"));
    StoreXML(*database, first, changed, false);
    RecordId second;
    ThrowOnError(database->GetRecordID(2, second));
    ThrowOnError(
        database->DeleteRecords(*GetDatabaseService()->CreateRecordList(std::span(&second, 1)), nullptr));
    settle();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return readPropertyList(recordFile(thesis, 1))["Title"].toString() == "Cell division" &&
               recordFilesIn(data).size() == 2;
    }));
    EXPECT_THAT(recordFilesIn(data), UnorderedElementsAre("Thesis.1.qmr", "Thesis.3.qmr"));
    // Marked again, after them, at the count of the changes, so that the next opening doesn't write them all.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return DatabaseHasSpotlightSupportAt(data, database->GetChangeCount()); }));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return found("division").contains("Thesis.1.qmr") && found("anonymous").isEmpty(); }, 20'000));
}

TEST_F(IndexTest, RecordFilesReadOnThePoolAreWrittenAsTheRecordsNowAreThroughAQuit)
{
    TestLibrary large{"Large"};
    std::vector<RecordId> ids;
    for (int i = 0; i < 1000; ++i) // Several batches.
        ids.push_back(large.add({{Field::Author, QString("Author %1, A.").arg(i).toStdWString()},
                                 {Field::Year, std::to_wstring(1900 + i % 100)},
                                 {Field::Title, QString("Title %1").arg(i).toStdWString()},
                                 {Field::Keywords, L"one\rtwo"}}));
    large.close();
    const CPath data = dataFolderOf(large);
    setSupport("0");

    // Quitting as soon as the first files are there: what was read meanwhile is written, and the next launch
    // writes the rest. Under load the reading may have asked for every batch before the first file is on
    // disk: the quit then finishes the build. Either way the files are marked as built only once all are.
    launch({large.path()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recordFilesIn(data).isEmpty(); }, 60'000));
    end();
    EXPECT_EQ(DatabaseHasSpotlightSupport(data), recordFilesIn(data).size() == std::ssize(ids));
    for (const QString& file : recordFilesIn(data))
        EXPECT_FALSE(readPropertyList((data / "SpotLight" / file.toStdString()).qstring()).isEmpty())
            << file.toStdString();

    // A change as the files are written is in them once they are. The next launch builds them all again
    // even after a quit that finished them, so that the mark is written after the change's own file.
    setShouldUpdateFullInfoSpotlight(data, false);
    launch({large.path()});
    const CBasePtr<OVServices::IDatabase> database = documents().frontDocument()->getUserDatabase();
    QMRecord changed = RecordOf(ids.back());
    changed.SetField(Field::Title, CStyledString(L"Changed meanwhile"));
    StoreXML(*database, ids.back(), changed, false);
    settleFiles(large);
    EXPECT_EQ(recordFilesIn(data).size(), 1000);
    // Byte for byte what the application answers for a record file that only names its record.
    for (const RecordId& id : ids) {
        ASSERT_EQ(bytesOf(recordFile(large, id.number)), PropertyList::Write(MetadataOf(RecordOf(id))))
            << id.number;
    }
    EXPECT_EQ(readPropertyList(recordFile(large, ids.back().number))["Title"].toString(),
              "Changed meanwhile");
}

// The record files are made straight from the fields' text: byte for byte what the property list's writer
// makes of their metadata, whatever the text holds.
TEST_F(IndexTest, ARecordFileIsItsMetadataWrittenAsAPropertyList)
{
    const std::vector<std::pair<const char*, QMRecord>> cases = {
        {"empty", MakeRecord({})},
        {"every field of a book", MakeRecord({{Field::Author, L"Smith, Jane\rLee, Bo"},
                                              {Field::SecondaryAuthor, L"Hart, Al"},
                                              {Field::TranslatedAuthor, L"Ōe, Kenzaburō"},
                                              {Field::Year, L"2001"},
                                              {Field::Title, L"Cell growth"},
                                              {Field::PlacePublished, L"Zürich"},
                                              {Field::Publisher, L"Birkhäuser"},
                                              {Field::Language, L"German"},
                                              {Field::Keywords, L"mitosis\rtissue"},
                                              {Field::Abstract, L"First line\nsecond\tline"},
                                              {Field::RecordNumber, L"17"}},
                                             RefType::Book)},
        {"XML's own characters", MakeRecord({{Field::Title, L"<a href=\"x\">&amp;</a> 'q' ]]> & <"},
                                             {Field::Author, L"O'Brien & <Sons>"}})},
        {"beyond the first plane",
         MakeRecord({{Field::Title, L"\U0001D11E clef, \U0001F600 and \U0010FFFD"}})},
        {"controls, in base64",
         MakeRecord({{Field::Abstract, L"bell\a"}, {Field::Title, L"one\rtwo"}, {Field::Year, L"\x1f"}})},
        {"base64 of every length",
         MakeRecord({{Field::Title, L"\r"}, {Field::Abstract, L"a\r"}, {Field::Year, L"ab\r"}})},
        {"not characters", MakeRecord({{Field::Title, L"\uFFFE"}, {Field::Abstract, L"\uFFFF\uFFFD"}})},
        {"a lone surrogate", MakeRecord({{Field::Title, std::wstring(1, wchar_t(0xD800)) + L"x"}})},
        {"beyond Unicode", MakeRecord({{Field::Title, std::wstring(1, wchar_t(0x110000))}})},
        {"a type that the table lacks", MakeRecord({{Field::Title, L"Lost"}}, RefType(999))},
        {"no first author, a year", MakeRecord({{Field::Year, L"1999"}, {Field::Title, L"Anonymous"}})},
    };
    for (const auto& [name, record] : cases) {
        const QByteArray expected = PropertyList::Write(MetadataOf(record));
        EXPECT_EQ(QByteArray::fromStdString(RecordFileOf(record)), expected) << name;
    }
}

TEST_F(IndexTest, AClosedLibraryLeavesWhatItHadNotReadOfALargeChangeToItsNextOpening)
{
    TestLibrary large{"Large"};
    std::vector<QMRecord> records;
    for (int i = 0; i < 5000; ++i)
        records.push_back(MakeRecord({{Field::Title, QString("Title %1").arg(i).toStdWString()}}));
    const CBasePtr<OVServices::IRecordList> added = large.addAll(records);
    large.close();
    const CPath data = dataFolderOf(large);
    // Set to ask, the user answers once: the next opening writes the old files again without asking.
    for (const QString setting : {"0", "2"}) {
        SCOPED_TRACE(setting.toStdString());
        QDir((data / "SpotLight").qstring()).removeRecursively();
        setSupport(setting);
        if (setting == "2")
            alerts.answer(L"Yes");
        launch({large.path()});
        settleFiles(large);
        EXPECT_EQ(alerts.takeTexts().size(), setting == "2" ? 1u : 0u);

        // Every record changed at once, and the library closed once the first of their files is new: the
        // close writes what was read, and what it leaves old is marked to be written again.
        const CBasePtr<OVServices::IDatabase> database = documents().frontDocument()->getUserDatabase();
        CBasePtr<OVServices::IRecordList> all;
        ThrowOnError(database->GetAllRecords(all));
        ThrowOnError(GetDatabaseExtension()->SetField(*all, Field::Title,
                                                      "Changed at once, " + setting.toStdString(), nullptr));
        std::vector<std::pair<QString, QByteArray>> expected;
        for (int index = 0; index < all->GetCount(); ++index) {
            const RecordId id = all->GetRecordID(index);
            expected.emplace_back(recordFile(large, id.number),
                                  PropertyList::Write(MetadataOf(RecordOf(id))));
        }
        const auto isNew = [](const auto& file) { return bytesOf(file.first) == file.second; };
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::ranges::any_of(expected, isNew); }, 60'000));
        end();
        const auto old = std::ranges::count_if(expected, [](const auto& file) {
            const QByteArray bytes = bytesOf(file.first);
            EXPECT_FALSE(PropertyList::Read(bytes).toMap().isEmpty()) << file.first.toStdString();
            return bytes != file.second;
        });
        EXPECT_EQ(DatabaseHasSpotlightSupport(data), old == 0) << old << " old files";

        launch({large.path()});
        settleFiles(large);
        EXPECT_TRUE(alerts.takeTexts().empty());
        for (const auto& [file, bytes] : expected)
            ASSERT_EQ(bytesOf(file), bytes) << file.toStdString();
        end();
    }
}

// Moved as it opens, before its records are read aside: none can be, and the files are not marked as built,
// so that the next opening builds them.
TEST_F(IndexTest, RecordFilesThatCouldntBeReadAreNotMarkedAsBuilt)
{
    setSupport("0");
    const QString moved = (thesis.folder() / "Moved.qmk").qstring();
    {
        const CommandRouter::HoldBack idleWaits;
        launch({thesis.path()});
        ASSERT_TRUE(QFile::rename(thesis.path().qstring(), moved));
    }
    // Read on the pool, not by the close, which reads through the library's own connection.
    settle();
    QThreadPool::globalInstance()->waitForDone();
    settle();
    end();
    const CPath data = dataFolderOf(thesis);
    EXPECT_FALSE(DatabaseHasSpotlightSupport(data));
    EXPECT_TRUE(recordFilesIn(data).isEmpty());

    ASSERT_TRUE(QFile::rename(moved, thesis.path().qstring()));
    launch({thesis.path()});
    settleFiles(thesis);
    EXPECT_EQ(recordFilesIn(data).size(), 3);
}

TEST_F(IndexTest, KeepsNoRecordFilesUnlessTheSettingSaysSo)
{
    for (const QString setting : {"", "1", "3"}) {
        setSupport(setting);
        launch({thesis.path()});
        settle();
        EXPECT_FALSE((dataFolderOf(thesis) / "SpotLight").exists()) << setting.toStdString();
    }
}

TEST_F(IndexTest, AsksBeforeKeepingThemWhenTheSettingSaysAsk)
{
    setSupport("2");
    const CPath data = dataFolderOf(thesis);
    alerts.answer(L"Not Now");
    launch({thesis.path()});
    settle();
    EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(HasSubstr(L"found by the desktop's search")));
    EXPECT_TRUE(recordFilesIn(data).isEmpty());
    EXPECT_FALSE(ShouldUpdateSpotlightSupport(data));

    alerts.answer(L"Yes");
    launch({thesis.path()});
    settleFiles(thesis);
    EXPECT_EQ(alerts.takeTexts().size(), 1u);
    EXPECT_EQ(recordFilesIn(data).size(), 3);
    EXPECT_TRUE(ShouldUpdateSpotlightSupportX(data));

    // Agreed to both: nothing is asked.
    launch({thesis.path()});
    settle();
    EXPECT_TRUE(alerts.takeTexts().empty());
}

TEST_F(IndexTest, AnswersARequestWithAPrivateFileOfItsOwn)
{
    EventEndpoint::shared().listen(kDesktopProgram);
    launch({notes.path()});

    // The library is closed: it opens without a window. A trailing zero byte is taken as the end.
    const EventReply reply = askFor(recordFile(thesis, 3).toStdString() + '\0');
    ASSERT_TRUE(reply.ok()) << reply.message;
    const QString answer = QString::fromStdString(*reply.value[Index::kFile].get<std::string>());
    EXPECT_EQ(QFileInfo(answer).absolutePath(), QFileInfo(Folders::temporary()).absoluteFilePath());
    EXPECT_EQ(modeOf(answer), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readPropertyList(answer)["Title"].toString(), "Stars");
    ILibraryWindow* opened = documents().documentForFileName(thesis.path());
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->window()->isVisible());
    EXPECT_EQ(documents().frontDocument()->displayName(), "Notes.qmk");

    // Each request has a file of its own.
    const EventReply again = askFor(recordFile(thesis, 3).toStdString());
    EXPECT_NE(again.value[Index::kFile], reply.value[Index::kFile]);
    QFile::remove(answer);
    QFile::remove(QString::fromStdString(again.value[Index::kFile].valueOr(std::string())));

    // What can't be found fails, with no file, rather than naming an earlier one.
    for (const QString& missing : {recordFile(thesis, 9), recordFile(thesis, 0),
                                   folder.path().qstring() + "/Gone.Data/SpotLight/Gone.1.qmr"}) {
        const EventReply failed = askFor(missing.toStdString());
        EXPECT_EQ(failed.error, EventError::Failed) << missing.toStdString();
        EXPECT_TRUE(failed.value[Index::kFile].isNull());
    }
    EXPECT_EQ(askFor(recordFile(thesis, 3).toStdString(), 'OTHR').error, EventError::NotHandled);

    // Opened as a hit, its record shows in front of its library, which shows now.
    QDir().mkpath((dataFolderOf(thesis) / "SpotLight").qstring());
    QFile(recordFile(thesis, 1)).open(QIODevice::WriteOnly);
    EXPECT_EQ(documents().openDocumentWithContentsOfFile(recordFile(thesis, 1)), opened);
    EXPECT_TRUE(opened->window()->isVisible());
    EXPECT_EQ(documents().frontDocument(), opened);
    EXPECT_TRUE(opened->providers().find<IReferenceEditors>()->getOpenRefWinCon(first));

    // With a dialog waiting for the user: busy, and nothing more.
    bool answered = false;
    QDialog dialog(documents().frontDocument()->window());
    QTimer::singleShot(0, [&] {
        const EventReply busy = askFor(recordFile(thesis, 3).toStdString());
        EXPECT_EQ(busy.value[Index::kErrorNumber], EventValue(Index::kBusy));
        EXPECT_TRUE(busy.value[Index::kFile].isNull());
        answered = true;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(answered);
}

TEST_F(IndexTest, QmindexIndexesWithTheApplicationClosedFindsAndOpensTheHit)
{
    setSupport("0");
    launch({thesis.path()});
    settleFiles(thesis);
    documents().closeAllDocuments();

    // Nobody to ask: the files carry the metadata. The application indexed them as it wrote them, so an
    // index of another user's home shows that they are taken from the files alone.
    const QString home = folder.path().qstring() + "/elsewhere";
    const auto qmindex = [&](const QStringList& arguments) { return ::qmindex(arguments, home); };
    const Outcome indexed = qmindex({"index", thesis.path().qstring()});
    EXPECT_EQ(indexed.status, 0) << indexed.errors.toStdString();
    EXPECT_THAT(indexed.output.toStdString(), HasSubstr("Indexed 3 record files."));
    for (const auto& [words, hit] : {std::pair{"mitosis", 1}, {"QUASARS", 3}, {"hart cell", 1}}) {
        const Outcome found = qmindex({"find", words});
        EXPECT_EQ(found.output, QString("%1\t%2\n")
                                    .arg(readPropertyList(recordFile(thesis, hit))["DisplayName"].toString(),
                                         recordFile(thesis, hit)))
            << words;
    }
    // Words are words: what a query language would take for syntax is looked for as text.
    for (const char* words : {"nothing", "mitosis NOT", "\"", "cell*) OR (x"}) {
        const Outcome none = qmindex({"find", words});
        EXPECT_EQ(none.status, 1) << words;
        EXPECT_THAT(none.errors.toStdString(), HasSubstr("No matching records were found.")) << words;
    }

    // Opening a hit shows its reference window in the running application; one whose library has gone
    // opens nothing, and says so.
    EventEndpoint::shared().listen(kDesktopProgram);
    const QString stray = folder.path().qstring() + "/Gone.Data/SpotLight/Gone.1.qmr";
    QDir().mkpath(QFileInfo(stray).absolutePath());
    ASSERT_TRUE(QFile::copy(recordFile(thesis, 1), stray));
    const Outcome gone = qmindex({"open", stray});
    EXPECT_EQ(gone.status, 1);
    EXPECT_THAT(gone.errors.toStdString(), HasSubstr("Gone.qmk, is not there."));
    EXPECT_EQ(qmindex({"open", recordFile(thesis, 1)}).status, 0);
    ILibraryWindow* library = documents().documentForFileName(thesis.path());
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->window()->isVisible());
    EXPECT_TRUE(library->providers().find<IReferenceEditors>()->getOpenRefWinCon(first));
}

TEST_F(IndexTest, QmindexAsksTheApplicationForARecordFileThatOnlyNamesItsRecord)
{
    QDir().mkpath((dataFolderOf(thesis) / "SpotLight").qstring());
    QFile(recordFile(thesis, 1)).open(QIODevice::WriteOnly);

    const Outcome closed = qmindex({"index", recordFile(thesis, 1)});
    EXPECT_EQ(closed.status, 1);
    EXPECT_THAT(closed.errors.toStdString(), HasSubstr("Quillmark is not running"));
    EXPECT_THAT(closed.errors.toStdString(), Not(HasSubstr("damaged")));
    QFile damaged(recordFile(thesis, 2));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("<?xml version=\"1.0\"?><plist><dict><key>Tit");
    damaged.close();
    EXPECT_THAT(qmindex({"index", recordFile(thesis, 2)}).errors.toStdString(),
                HasSubstr("Thesis.2.qmr: a damaged record file, whose metadata can't be read"));

    EventEndpoint::shared().listen(kDesktopProgram);
    launch({notes.path()});
    const Outcome asked = qmindex({"index", recordFile(thesis, 1)});
    EXPECT_EQ(asked.status, 0) << asked.errors.toStdString();
    EXPECT_THAT(qmindex({"find", "tissue"}).output.toStdString(), HasSubstr("Thesis.1.qmr"));
    // It read the answer and took it away.
    EXPECT_TRUE(QDir(Folders::temporary()).entryList({"metadata-*"}).isEmpty());

    bool answered = false;
    QDialog dialog(documents().frontDocument()->window());
    QTimer::singleShot(0, [&] {
        const Outcome busy = qmindex({"index", recordFile(thesis, 1)});
        EXPECT_EQ(busy.status, 1);
        EXPECT_THAT(busy.errors.toStdString(), HasSubstr("(-47)"));
        answered = true;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(answered);
}

TEST_F(IndexTest, APackageIsIndexedAgainOnlyWhereItChanged)
{
    const QString package = folder.path().qstring() + "/Shared.qmkp";
    const QString records = package + "/Shared.Data/SpotLight";
    QDir().mkpath(records + "/more");
    const QStringList files = {records + "/Shared.1.qmr", records + "/Shared.2.qmr",
                               records + "/more/Shared.3.qmr"};
    for (const QString& file : files) {
        QFile output(file);
        output.open(QIODevice::WriteOnly);
        output.write(PropertyList::Write(QVariantMap{{"Title", "Orbit " + file.section('.', -2, -2)},
                                                     {"DisplayName", QFileInfo(file).fileName()}}));
    }
    QFile(records + "/.full_info_spotlight").open(QIODevice::WriteOnly);
    // A record file that is a link leads out of the folder: it isn't followed.
    const QString outside = folder.path().qstring() + "/Outside.qmr";
    QFile::copy(files[0], outside);
    ASSERT_TRUE(QFile::link(outside, records + "/Shared.9.qmr"));
    const auto indexedFiles = [&] {
        const Outcome run = qmindex({"--verbose", "index", package});
        EXPECT_EQ(run.status, 0) << run.errors.toStdString();
        QStringList indexed = run.output.split('\n').filter("indexed ");
        indexed.replaceInStrings("indexed ", "");
        return indexed;
    };
    EXPECT_THAT(indexedFiles(), UnorderedElementsAre(files[0], files[1], files[2]));
    EXPECT_TRUE(readPropertyList(records + "/.mapping.plist").contains(files[2]));
    EXPECT_TRUE(indexedFiles().isEmpty());

    QFile touched(files[1]);
    touched.open(QIODevice::ReadWrite);
    touched.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime);
    touched.close();
    EXPECT_THAT(qmindex({"--verbose", "index", package}).output.toStdString(),
                HasSubstr("indexed " + files[1].toStdString() + "\nIndexed 1 record file.\n"));
    EXPECT_THAT(qmindex({"find", "orbit"}).output.toStdString(), HasSubstr("Shared.3.qmr"));

    // A deleted record is found no more; an index made anew takes every file again.
    QFile::remove(files[0]);
    EXPECT_TRUE(indexedFiles().isEmpty());
    EXPECT_THAT(qmindex({"find", "orbit"}).output.toStdString(), Not(HasSubstr("Shared.1.qmr")));
    QDir(Folders::applicationData() + "/Quillmark/Index").removeRecursively();
    EXPECT_THAT(indexedFiles(), UnorderedElementsAre(files[1], files[2]));

    // No record folder in the package's data: nothing there to index.
    QDir(records).removeRecursively();
    EXPECT_EQ(qmindex({"index", package}).status, 1);
}

// A record file far larger than any record's, sparse, is refused as the batches refuse it, not read whole.
TEST_F(IndexTest, ARecordFileFarTooLargeIsRefusedUnread)
{
    QDir().mkpath((dataFolderOf(thesis) / "SpotLight").qstring());
    const QString large = recordFile(thesis, 1);
    QFile(large).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::resize(large, qint64(1000) << 20));

    QProcess process;
    process.setChildProcessModifier([] {
        const rlimit memory{rlim_t(768) << 20, rlim_t(768) << 20};
        ::setrlimit(RLIMIT_AS, &memory);
    });
    startQmindex(process, {"index", large});
    const Outcome run = finish(process);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.errors.toStdString(), HasSubstr("Thesis.1.qmr: a damaged record file"));
}

// A list of what was indexed far larger than any library's, sparse, is no list: every file is indexed again
// and listed anew, with the run's memory bounded below the list's size.
TEST_F(IndexTest, AListOfIndexedFilesFarTooLargeIsReadAsNone)
{
    const QString records = folder.path().qstring() + "/Large.Data/SpotLight";
    QDir().mkpath(records);
    const QStringList files = {records + "/Large.1.qmr", records + "/Large.2.qmr"};
    for (const QString& file : files)
        writeRecordFile(file, "orbit", QFileInfo(file).fileName());
    QFile(records + "/.full_info_spotlight").open(QIODevice::WriteOnly);
    ASSERT_EQ(qmindex({"index", records}).status, 0);
    const QString list = records + "/.mapping.plist";
    ASSERT_TRUE(QFile::resize(list, qint64(3) << 30));

    QProcess process;
    process.setChildProcessModifier([] {
        const rlimit memory{rlim_t(2) << 30, rlim_t(2) << 30};
        ::setrlimit(RLIMIT_AS, &memory);
    });
    startQmindex(process, {"--verbose", "index", records});
    const Outcome run = finish(process);
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_THAT(run.output.toStdString(), HasSubstr("Indexed 2 record files."));
    EXPECT_LT(QFileInfo(list).size(), 4096);
    EXPECT_TRUE(readPropertyList(list).contains(files[1]));
}

// A pipe in place of the list, as a library from elsewhere may hold, is no list: the run, which waited for
// its writer for good, reads it as none, indexes every file and tells that the list could not be written.
TEST_F(IndexTest, AListOfIndexedFilesThatIsAPipeIsReadAsNone)
{
    const QString records = folder.path().qstring() + "/Piped.Data/SpotLight";
    QDir().mkpath(records);
    writeRecordFile(records + "/Piped.1.qmr", "orbit", "Piped.1.qmr");
    QFile(records + "/.full_info_spotlight").open(QIODevice::WriteOnly);
    ASSERT_EQ(qmindex({"index", records}).status, 0);
    const QString list = records + "/.mapping.plist";
    ASSERT_TRUE(QFile::remove(list));
    ASSERT_EQ(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);

    QProcess process;
    startQmindex(process, {"--verbose", "index", records});
    ASSERT_TRUE(process.waitForFinished(30'000));
    const Outcome run = finish(process);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.output.toStdString(), HasSubstr("indexed " + records.toStdString() + "/Piped.1.qmr"));
    EXPECT_THAT(run.errors.toStdString(), HasSubstr("The list of indexed files " + list.toStdString()));
}

// The files of several batches are all indexed and listed, each batch stored while the next is read: those
// in memory and those read from the disk, of one block and of several.
TEST_F(IndexTest, ManyFilesAreIndexedBatchAfterBatch)
{
    constexpr int kFiles = 2500;
    const QString records = folder.path().qstring() + "/Many.Data/SpotLight";
    QDir().mkpath(records);
    const auto fileOf = [&](int i) { return QString("%1/Many.%2.qmr").arg(records).arg(i); };
    for (int i = 0; i < kFiles; ++i) {
        const QString longer = i % 3 ? "" : QString(" filler%1").arg(i).repeated(i % 1000 + 1);
        writeRecordFile(fileOf(i), QString("orbit%1 planet%2%3").arg(i).arg(i % 2 ? "" : " even", longer),
                        QString("Many %1").arg(i));
    }
    for (int i = 0; i < kFiles; i += 2)
        leaveTheCache(fileOf(i));
    QFile(records + "/.full_info_spotlight").open(QIODevice::WriteOnly);
    const Outcome run = qmindex({"index", records});
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_THAT(run.output.toStdString(), HasSubstr("Indexed 2500 record files."));
    EXPECT_EQ(readPropertyList(records + "/.mapping.plist").size(), kFiles + 1); // With the index it names.
    // Their times, taken as they were read, are theirs: none has changed since.
    EXPECT_THAT(qmindex({"index", records}).output.toStdString(), HasSubstr("Indexed 0 record files."));
    for (const int i : {0, 3, 6, 999, 1023, 1024, 2047, 2048, kFiles - 1})
        EXPECT_EQ(qmindex({"find", QString("orbit%1").arg(i)}).output,
                  QString("Many %1\t%2\n").arg(i).arg(fileOf(i)));
    EXPECT_EQ(qmindex({"find", "filler999"}).output, QString("Many 999\t%1\n").arg(fileOf(999)));

    // The best hundred, and a word of the others.
    const Outcome best = qmindex({"find", "planet"});
    EXPECT_EQ(best.status, 0);
    EXPECT_EQ(best.output.count('\n'), 100);
    EXPECT_THAT(best.errors.toStdString(), HasSubstr("2,400 more records hold the word; qmindex find --all"));
    const Outcome all = qmindex({"find", "--all", "planet"});
    EXPECT_EQ(all.output.count('\n'), kFiles);
    EXPECT_EQ(all.errors, "");
    // Those that hold both words, of the many that hold either.
    const Outcome both = qmindex({"find", "even", "planet"});
    EXPECT_EQ(both.output.count('\n'), 100);
    EXPECT_THAT(both.errors.toStdString(), HasSubstr("1,150 more records hold the words;"));
}

// Best first as SQLite's own ranking would have them, of every shard: the more often a record holds the
// words, the shorter it is and the rarer the words that it holds, the better.
TEST_F(IndexTest, QmindexFindsTheBestFirst)
{
    const QString records = folder.path().qstring() + "/Ranked.Data/SpotLight";
    QDir().mkpath(records);
    const char* contents[] = {"planet planet planet",
                              "planet comet",
                              "planet moon sun star dust rock ice",
                              "planet comet comet",
                              "planet planet comet",
                              "comet sun",
                              "moon"};
    for (int i = 0; i < 60; ++i) {
        writeRecordFile(QString("%1/Ranked.%2.qmr").arg(records).arg(i),
                        QString("%1 %2").arg(contents[i % std::size(contents)]).arg(i % 4 ? "" : "sun"),
                        QString("Ranked %1").arg(i));
    }
    QFile(records + "/.full_info_spotlight").open(QIODevice::WriteOnly);
    ASSERT_EQ(qmindex({"index", records}).status, 0);

    const QDir index(Folders::applicationData() + "/Quillmark/Index");
    const QStringList shards = index.entryList({"References.*.sqlite"}, QDir::Files);
    ASSERT_EQ(shards.size(), 4);
    for (const char* words : {"\"planet\"", "\"planet\" \"comet\"", "\"sun\""}) {
        std::vector<std::pair<double, QString>> ranked;
        for (const QString& shard : shards) {
            sqlite3* database = nullptr;
            ASSERT_EQ(sqlite3_open_v2(index.filePath(shard).toUtf8().constData(), &database,
                                      SQLITE_OPEN_READONLY, nullptr),
                      SQLITE_OK);
            sqlite3_stmt* find = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(database,
                                         "SELECT bm25(words), records.file FROM words JOIN records ON "
                                         "records.id = words.rowid WHERE words MATCH ?1",
                                         -1, &find, nullptr),
                      SQLITE_OK);
            sqlite3_bind_text(find, 1, words, -1, SQLITE_STATIC);
            while (sqlite3_step(find) == SQLITE_ROW)
                ranked.emplace_back(
                    sqlite3_column_double(find, 0),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(find, 1))));
            sqlite3_finalize(find);
            sqlite3_close(database);
        }
        std::ranges::sort(ranked);
        QString expected;
        for (const auto& [rank, file] : ranked)
            expected +=
                QString("Ranked %1\t%2\n").arg(QFileInfo(file).completeBaseName().section('.', 1), file);
        const QString unquoted = QString(words).remove('"');
        EXPECT_EQ(qmindex(QStringList{"find", "--all"} + unquoted.split(' ')).output, expected) << words;
    }
}

TEST_F(IndexTest, TheIndexIsTheUsersAlone)
{
    setSupport("0");
    launch({thesis.path()});
    settleFiles(thesis);
    qmindex({"index", thesis.path().qstring()});
    const QString index = Folders::applicationData() + "/Quillmark/Index";
    EXPECT_EQ(modeOf(index), fs::perms::owner_all);
    // The application's own run may still be closing the index, and its log files go with the last
    // connection: one that is gone between the listing and the look has no mode to be wrong.
    for (const QString& file : QDir(index).entryList(QDir::Files)) {
        const fs::file_status status = fs::status((index + '/' + file).toStdString());
        if (status.type() != fs::file_type::not_found)
            EXPECT_EQ(status.permissions(), fs::perms::owner_read | fs::perms::owner_write)
                << file.toStdString();
    }
}

// The application's first run on an index not yet made, and the user's finds meanwhile, each make its files
// if nobody has yet; none of them may find the others in the way.
TEST(Qmindex, RunsAndFindsThatStartTogetherOnANewIndexAllGoThrough)
{
    const TemporaryFolder folder;
    const QString package = folder.path().qstring() + "/Shared.qmkp";
    const QString records = package + "/Shared.Data/SpotLight";
    QDir().mkpath(records);
    QFile record(records + "/Shared.1.qmr");
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write(PropertyList::Write(QVariantMap{{"Title", "Orbit"}, {"DisplayName", "Shared.1.qmr"}}));
    record.close();
    // Their openings overlap in only some of the rounds.
    for (int round = 0; round < 20; ++round) {
        const QString home = folder.path().qstring() + "/home-" + QString::number(round);
        QProcess run;
        std::array<QProcess, 4> finds;
        startQmindex(run, {"index", package}, home);
        for (QProcess& find : finds)
            startQmindex(find, {"find", "orbit"}, home);
        const Outcome indexed = finish(run);
        EXPECT_EQ(indexed.status, 0) << round << ": " << indexed.errors.toStdString();
        for (QProcess& find : finds)
            EXPECT_THAT(finish(find).errors.toStdString(), Not(HasSubstr("failed"))) << round;
        EXPECT_THAT(qmindex({"find", "orbit"}, home).output.toStdString(), HasSubstr("Shared.1.qmr"))
            << round;
        // The shards that the run made beside their files were put in place, or copied into those that a
        // find had made meanwhile.
        EXPECT_EQ(QDir(home + "/Quillmark/Index").entryList({"*.making-*"}, QDir::Files), QStringList())
            << round;
    }
}

// A run cut short leaves the shards that it made beside their files: the next run removes them, but those of
// a run still going.
TEST(Qmindex, ARunRemovesWhatRunsCutShortLeftBesideTheIndex)
{
    const TemporaryFolder folder;
    const QString records = folder.path().qstring() + "/Left.Data/SpotLight";
    QDir().mkpath(records);
    writeRecordFile(records + "/Left.1.qmr", "orbit", "Left 1");
    const QString home = folder.path().qstring() + "/home";
    const QString index = home + "/Quillmark/Index";
    QDir().mkpath(index);
    QProcess ended;
    ended.start("true");
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 gone = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QString left = QString("%1/References.0.sqlite.making-%2").arg(index).arg(gone);
    const QString leftPart = QString("%1/References.2.sqlite.making-part1-%2").arg(index).arg(gone);
    const QString going =
        QString("%1/References.1.sqlite.making-%2").arg(index).arg(QCoreApplication::applicationPid());
    for (const QString& file : {left, leftPart, going})
        ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    EXPECT_EQ(qmindex({"index", records}, home).status, 0);
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_FALSE(QFileInfo::exists(leftPart));
    EXPECT_TRUE(QFileInfo::exists(going));
    EXPECT_EQ(QDir(index).entryList({"References.*.sqlite"}, QDir::Files).size(), 4);
    EXPECT_EQ(qmindex({"find", "orbit"}, home).output, QString("Left 1\t%1/Left.1.qmr\n").arg(records));
}

TEST(SpotlightFolder, FlagsAreSetAndClearedAsTheirRulesSay)
{
    const TemporaryFolder folder;
    const CPath data = folder.path() / "Refs.Data";
    // No data folder: nothing is made.
    setShouldUpdateSpotlightSupport(data, true);
    EXPECT_FALSE(data.exists());
    QDir().mkdir(data.qstring());

    EXPECT_FALSE(DatabaseHasSpotlightSupport(data));
    EXPECT_FALSE((data / "SpotLight").exists()); // Asking makes no folder.
    setShouldUpdateSpotlightSupport(data, true);
    EXPECT_TRUE((data / "SpotLight" / ".support_spotlight").exists());
    EXPECT_FALSE(ShouldUpdateSpotlightSupport(data)); // Not without the metadata.
    // Without the metadata the flag stays.
    setShouldUpdateSpotlightSupport(data, false);
    EXPECT_TRUE((data / "SpotLight" / ".support_spotlight").exists());

    setShouldUpdateFullInfoSpotlight(data, true);
    EXPECT_TRUE(ShouldUpdateSpotlightSupport(data));
    EXPECT_TRUE(
        DatabaseHasSpotlightSupportAt(data, 5)); // An earlier build's mark, of no count, holds for any.
    markFullInfoSpotlightAt(data, 7);
    EXPECT_TRUE(DatabaseHasSpotlightSupport(data));
    EXPECT_TRUE(DatabaseHasSpotlightSupportAt(data, 7));
    EXPECT_FALSE(DatabaseHasSpotlightSupportAt(data, 8)); // A change came after the files were written.
    setShouldUpdateSpotlightSupport(data, false);
    EXPECT_FALSE(ShouldUpdateSpotlightSupport(data));
    setShouldUpdateFullInfoSpotlight(data, false);
    EXPECT_FALSE(DatabaseHasSpotlightSupport(data));

    for (const auto& [name, number] : {std::pair{"Refs.123.qmr", 123},
                                       {"My.Refs.7.qmr", 7},
                                       {"Refs.qmr", 0},
                                       {"Refs.x.qmr", 0},
                                       {"Refs.-2.qmr", 0}})
        EXPECT_EQ(RecordNumberOfFile(data / "SpotLight" / name), number) << name;
}
