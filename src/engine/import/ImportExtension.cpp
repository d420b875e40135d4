/*
 * Imports references from a file, another library or XML text into a library and reports the
 * outcome as a status and a Result. ImportFile settles the format and gets a Reading for it, which
 * then feeds records one by one to an ImportRun while ReadingProgress shows how far it has come.
 * ImportXml feeds the run straight from the text. Nothing reaches the user's library until the
 * run's commit, so an error while reading leaves that library as it was.
 */
#include "engine/import/ImportExtension.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/import/ImportRun.h"
#include "engine/import/ReadAhead.h"
#include "engine/import/filter/ByteStream.h"
#include "engine/import/filter/FilterInterpreter.h"
#include "engine/import/formats/FormatDetection.h"
#include "engine/import/formats/TabDelimited.h"
#include "engine/store/files/FileLink.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/record/RecordXmlReader.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "foundation/text/TextPieces.h"

#include <QFileInfo>
#include <QUrl>

using OVServices::IProgress;
using Quillmark::DuplicateHandling;
using Quillmark::ImportOption;

namespace Engine {

namespace {

using Source = Quillmark::IImportExtension::Source;
using Result = Quillmark::IImportExtension::Result;

constexpr std::string_view kPrompt = "IDS_ENGINE_IMPORTING";

// Shows how far a source has been read, in bytes or in records.
class ReadingProgress {
public:
    // A progress bar counts in an int, so that many bytes make one of its steps.
    static constexpr std::size_t kBytes = 64;

    // The added step gives even an empty source one step: 100 bytes in units of 64 make 2 steps,
    // of which reading to the end takes 1.
    ReadingProgress(IProgress* progress, std::size_t size, std::size_t unit)
        : m_unit(unit), m_steps(progress, size / unit + 1, kPrompt)
    {
    }
    // Steps by the whole units passed since the last call: from 64 to 130 bytes is 2 - 1 = 1 step.
    // `read` must not go backwards, as the unsigned difference would wrap.
    void reach(std::size_t read) { m_steps.step(read / m_unit - std::exchange(m_reached, read / m_unit)); }
    const ProgressScope& steps() const { return m_steps; }

private:
    std::size_t m_unit;
    ProgressScope m_steps;
    // In units, not bytes.
    std::size_t m_reached = 0;
};

// What an import reads: how much there is, in the unit that its progress counts, and the reading, which hands
// each record to the run as it comes and says how far it has come. It commits nothing.
struct Reading {
    std::size_t size;
    std::size_t unit;
    // May hold references to the Source and the ImportFormat it was made from, so it must run
    // while both still exist.
    std::function<void(ImportRun& run, ReadingProgress& shown)> read;
};

void readXml(ImportRun& run, ReadingProgress& shown,
             const std::function<RecordXmlReader::Result(RecordXmlReader&)>& read)
{
    // The callback refers to the reader it is being given to, which is why it can ask for the
    // bytes read so far.
    RecordXmlReader reader([&](QMRecord&& record) {
        // The record isn't moved from, because both arguments read it.
        run.add(RecordDraft(record), FilesOfSource(record));
        shown.reach(reader.bytesRead());
        return true;
    });
    // Records read before the error are already in the run, but the exception skips the commit.
    if (read(reader) != RecordXmlReader::Result::Ok)
        throw TranslationError(wLocalString("IDS_IMPORT_BAD_XML", reader.error()));
}

// Reads the chosen records of a library, or those in Place::Library when no choice is given.
// Progress counts records here, not bytes.
Reading libraryReading(const Source& source)
{
    // A library that is already open is used as it is; otherwise it is opened for reading only.
    // The closure below holds the pointer, so the library outlasts this function.
    CBasePtr<Library> library = Library::Find(source.path);
    if (!library)
        library = Library::Open(source.path, {.readOnly = true, .rebuildDataFolder = true});
    std::vector<int> numbers;
    if (!source.records) {
        numbers = library->records().numbers(Place::Library);
    } else {
        for (const RecordId& id : source.records->GetRecordIDs()) {
            // A chosen record that is no longer in the library is passed over and not counted:
            // three chosen with one gone give a size of 2.
            if (library->placeOf(id) != Place::Nowhere)
                numbers.push_back(id.number);
        }
    }
    const std::size_t count = numbers.size();
    return {count, 1, [library, numbers = std::move(numbers)](ImportRun& run, ReadingProgress& shown) {
                const auto files = FilesIn(library->dataFolder());
                for (std::size_t index = 0; index < numbers.size(); ++index) {
                    run.add(library->records().load(numbers[index]), files);
                    shown.reach(index + 1);
                }
            }};
}

// A file link written as a path relative to the file being imported, "paper.pdf" or "PDFs/paper.pdf", names
// the file beside it, where the references were exported with their files; one that leads upwards, or to no
// file there, is kept as it stands.
void linkFilesBeside(RecordDraft& record, const QString& folder)
{
    const std::string_view text = record.text(Field::FileAttachments);
    if (text.empty())
        return;
    // An empty part comes from a leading or doubled slash, so "/a.pdf", "PDFs//a.pdf" and
    // "../a.pdf" are all left alone.
    const auto isOdd = [](std::string_view part) { return part.empty() || part == "." || part == ".."; };
    std::vector<FileLink> links = FileLink::AllIn(Field::FileAttachments, text);
    bool changed = false;
    for (FileLink& link : links) {
        // An address with a scheme isn't relative and is kept.
        if (!link.isElsewhere() || !QUrl(ToQString(link.text)).isRelative() ||
            std::ranges::any_of(Common::Split(link.text, '/'), isOdd))
            continue;
        // The link's text is used literally: "a%20b.pdf" looks for a file with just that name.
        const QFileInfo file(folder + '/' + ToQString(link.text));
        if (!file.isFile())
            continue;
        link = FileLink::ToOutsideFile(file.filePath());
        changed = true;
    }
    // Without a changed link the field keeps its exact text and isn't written anew.
    if (changed)
        record.setText(Field::FileAttachments, FileLink::FieldText(links));
}

// Holds a record at a time, however large the file.
Reading textReading(const Source& source, const ImportFormat& format)
{
    // A std::function must be able to copy its closure, and a shared pointer lets the copies use
    // one stream.
    const auto bytes = std::make_shared<ByteStream>(CPath(source.path));
    const QString folder = QFileInfo(ToQString(source.path)).absolutePath();
    const std::size_t size = bytes->size();
    // The XML reader opens the path itself, so the stream serves here just to give the size.
    if (format.option == ImportOption::Xml) {
        return {size, ReadingProgress::kBytes, [&source](ImportRun& run, ReadingProgress& shown) {
                    readXml(run, shown,
                            [&](RecordXmlReader& reader) { return reader.readFile(source.path); });
                }};
    }
    if (format.option == ImportOption::TabDelimited) {
        return {size, ReadingProgress::kBytes,
                [&source, bytes, folder](ImportRun& run, ReadingProgress& shown) {
                    TabDelimited::Read(*bytes, source.translation,
                                       [&](RecordDraft&& record, std::size_t bytesRead) {
                                           // Must come before add, which takes the record away.
                                           linkFilesBeside(record, folder);
                                           run.add(std::move(record));
                                           shown.reach(bytesRead);
                                       });
                }};
    }
    return {size, ReadingProgress::kBytes,
            [&source, &format, bytes, folder](ImportRun& run, ReadingProgress& shown) {
                // The remaining formats are read by a filter, so format.filter must be set.
                FilterInterpreter filter(*format.filter, source.translation);
                // The links are changed inside the maker because the run receives these records
                // already packed.
                ReadAhead(filter, *bytes,
                          run.maker([folder](RecordDraft& record) { linkFilesBeside(record, folder); }),
                          [&](ReadRecord& read) {
                              run.add(read);
                              shown.reach(read.bytesRead);
                          });
            }};
}

// Clears the result first, so a failed import doesn't show an earlier one's values, and keeps a
// TranslationError's message for the user.
Status guardWithMessage(Result& result, const std::function<void()>& import)
{
    result = {};
    return Guard([&] {
        try {
            import();
        } catch (const TranslationError& error) {
            result.message = Common::ToUTF8(error.message());
            // Passed on so that Guard can still make the status from the error.
            throw;
        }
    });
}

} // namespace

Status ImportExtension::ImportFile(const Source& source, OVServices::IDatabase& into,
                                   DuplicateHandling duplicates, IProgress* progress, Result& result)
{
    return guardWithMessage(result, [&] {
        // The format outlives the reading, which may refer to it.
        const auto format = source.option == ImportOption::Detect
                                ? DetectFormat(source.path, source.translation)
                                : FormatOfOption(source.option, source.filter);
        if (!format)
            throw TranslationError(wLocalString("IDS_IMPORT_UNKNOWN_FORMAT"), Status::NotFound);
        const Reading reading =
            format->option == ImportOption::Library ? libraryReading(source) : textReading(source, *format);
        ImportRun run(into, duplicates);
        ReadingProgress shown(progress, reading.size, reading.unit);
        reading.read(run, shown);
        // Duplicates count as seen, so a file holding nothing but duplicates is no error.
        if (run.recordsSeen() == 0)
            throw TranslationError(wLocalString("IDS_IMPORT_NO_RECORDS"));
        // While the reading's progress still shows, so that a long commit is shown too and can be cancelled
        // up to its end.
        run.commit(result, progress, shown.steps());
        result.format = format->option;
    });
}

Status ImportExtension::ImportXml(std::string_view recordsXml, OVServices::IDatabase& into,
                                  DuplicateHandling duplicates, IProgress* progress, Result& result)
{
    // Unlike a file, XML without any record is accepted and imports nothing.
    return guardWithMessage(result, [&] {
        ImportRun run(into, duplicates);
        ReadingProgress shown(progress, recordsXml.size(), ReadingProgress::kBytes);
        readXml(run, shown, [&](RecordXmlReader& reader) { return reader.read(recordsXml); });
        run.commit(result, progress, shown.steps());
    });
}

} // namespace Engine
