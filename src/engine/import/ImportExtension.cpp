#include "engine/import/ImportExtension.h"

#include "engine/core/Guard.h"
#include "engine/core/Progress.h"
#include "engine/import/ImportRun.h"
#include "engine/import/ReadAhead.h"
#include "engine/import/filter/ByteStream.h"
#include "engine/import/filter/FilterInterpreter.h"
#include "engine/import/formats/FormatDetection.h"
#include "engine/import/formats/TabDelimited.h"
#include "engine/store/records/RecordList.h"
#include "engine/store/records/RecordStore.h"
#include "foundation/record/RecordXmlReader.h"
#include "foundation/strings/LocalString.h"

using OVServices::IProgress;
using Quillmark::DuplicateHandling;
using Quillmark::ImportOption;

namespace Engine {

namespace {

using Source = Quillmark::IImportExtension::Source;
using Result = Quillmark::IImportExtension::Result;

constexpr std::string_view kPrompt = "IDS_ENGINE_IMPORTING";

// Stores what was read while the reading's progress still shows, so that a long commit is shown too and can
// be cancelled up to its end.
using Store = std::function<void(const ProgressScope& steps)>;

// Shows how far a text has been read.
class ReadingProgress {
public:
    ReadingProgress(IProgress* progress, std::size_t byteCount)
        : m_steps(progress, byteCount / kUnit + 1, kPrompt)
    {
    }
    void reach(std::size_t bytesRead)
    {
        m_steps.step(bytesRead / kUnit - std::exchange(m_reached, bytesRead / kUnit));
    }
    const ProgressScope& steps() const { return m_steps; }

private:
    static constexpr std::size_t kUnit = 64; // A progress bar counts in an int.

    ProgressScope m_steps;
    std::size_t m_reached = 0;
};

void importXml(IProgress* progress, std::size_t byteCount, ImportRun& run,
               const std::function<RecordXmlReader::Result(RecordXmlReader&)>& read, const Store& store)
{
    ReadingProgress reading(progress, byteCount);
    RecordXmlReader reader([&](QMRecord&& record) {
        run.add(RecordDraft(record), FilesOfSource(record));
        reading.reach(reader.bytesRead());
        return true;
    });
    if (read(reader) != RecordXmlReader::Result::Ok)
        throw TranslationError(wLocalString("IDS_IMPORT_BAD_XML", reader.error()));
    store(reading.steps());
}

void importLibrary(const Source& source, ImportRun& run, IProgress* progress, const Store& store)
{
    CBasePtr<Library> library = Library::Find(source.path);
    if (!library)
        library = Library::Open(source.path, {.readOnly = true, .rebuildDataFolder = true});
    std::vector<int> numbers;
    if (!source.records) {
        numbers = library->records().numbers(Place::Library);
    } else {
        for (const RecordId& id : source.records->GetRecordIDs()) {
            if (library->placeOf(id) != Place::Nowhere)
                numbers.push_back(id.number);
        }
    }
    const auto files = FilesIn(library->dataFolder());
    ProgressScope steps(progress, numbers.size(), kPrompt);
    for (const int number : numbers) {
        steps.step();
        run.add(library->records().load(number), files);
    }
    store(steps);
}

// Holds a record at a time, however large the file.
void importText(const Source& source, const ImportFormat& format, ImportRun& run, IProgress* progress,
                const Store& store)
{
    ByteStream bytes(CPath(source.path));
    if (format.option == ImportOption::Xml) {
        return importXml(
            progress, bytes.size(), run,
            [&](RecordXmlReader& reader) { return reader.readFile(source.path); }, store);
    }

    ReadingProgress reading(progress, bytes.size());
    if (format.option == ImportOption::TabDelimited) {
        TabDelimited::Read(bytes, source.translation, [&](RecordDraft&& record, std::size_t bytesRead) {
            run.add(std::move(record));
            reading.reach(bytesRead);
        });
        return store(reading.steps());
    }
    FilterInterpreter filter(*format.filter, source.translation);
    ReadAhead([&](const RecordReceiver& receive) { filter.read(bytes, receive); }, run.keyMaker(),
              run.termSplitter(),
              [&](ReadRecord& read) {
                  run.add(read);
                  reading.reach(read.bytesRead);
              });
    store(reading.steps());
}

Status guardWithMessage(Result& result, const std::function<void()>& import)
{
    result = {};
    return Guard([&] {
        try {
            import();
        } catch (const TranslationError& error) {
            result.message = Common::ToUTF8(error.message());
            throw;
        }
    });
}

} // namespace

Status ImportExtension::ImportFile(const Source& source, OVServices::IDatabase& into,
                                   DuplicateHandling duplicates, IProgress* progress, Result& result)
{
    return guardWithMessage(result, [&] {
        const auto format = source.option == ImportOption::Detect
                                ? DetectFormat(source.path, source.translation)
                                : FormatOfOption(source.option, source.filter);
        if (!format)
            throw TranslationError(wLocalString("IDS_IMPORT_UNKNOWN_FORMAT"), Status::NotFound);
        ImportRun run(into, duplicates);
        const Store store = [&](const ProgressScope& steps) {
            if (run.recordsSeen() == 0)
                throw TranslationError(wLocalString("IDS_IMPORT_NO_RECORDS"));
            run.commit(result, progress, steps);
        };
        if (format->option == ImportOption::Library)
            importLibrary(source, run, progress, store);
        else
            importText(source, *format, run, progress, store);
        result.format = format->option;
    });
}

Status ImportExtension::ImportXml(std::string_view recordsXml, OVServices::IDatabase& into,
                                  DuplicateHandling duplicates, IProgress* progress, Result& result)
{
    return guardWithMessage(result, [&] {
        ImportRun run(into, duplicates);
        importXml(
            progress, recordsXml.size(), run,
            [&](RecordXmlReader& reader) { return reader.read(recordsXml); },
            [&](const ProgressScope& steps) { run.commit(result, progress, steps); });
    });
}

} // namespace Engine
