#include "engine/store/api/DatabaseScrap.h"

#include "engine/core/Bytes.h"
#include "engine/core/Progress.h"
#include "engine/store/files/ScrapFiles.h"
#include "engine/store/records/RecordImporter.h"
#include "engine/store/records/RecordStore.h"

using namespace OVServices;

// A scrap is the mark, the id of its files, and then for each record its packed form and the links of those
// of its files that were kept, each with the file's number.
namespace Engine {

namespace {

constexpr std::string_view kMark = "Quillmark records 1\n";

void appendRecord(std::string& scrap, const RecordId& id, ScrapFiles& files)
{
    const Library& library = Library::Holding(id);
    const std::string bytes = library.records().bytesOf(id.number);
    const RecordView record(id.number, bytes);
    AppendText(scrap, bytes);
    for (const Field field : kLinkFields) {
        for (const FileLink& link : FileLink::AllIn(field, record.text(field))) {
            if (const CPath file = FilesIn(library.dataFolder())(link); !file.empty()) {
                AppendText(scrap, link.text);
                AppendNumber(scrap, files.keep(file));
            }
        }
    }
    AppendText(scrap, {});
}

void readRecord(ByteReader& scrap, const ScrapFiles& files, RecordImporter& importer)
{
    const std::string_view bytes = scrap.text();
    Require(RecordView::IsIntact(bytes), Status::ConversionError);
    std::map<std::string_view, CPath> keptFiles;
    for (std::string_view link; !(link = scrap.text()).empty();)
        keptFiles[link] = files.find(scrap.number<std::uint32_t>());
    importer.add(RecordDraft(RecordView(0, bytes)),
                 [&](const FileLink& link) { return keptFiles[link.text]; });
}

} // namespace

Status DatabaseScrap::WriteRecords(const IRecordList& records, IProgress* progress, std::string& bytes)
{
    return Guard([&] {
        const auto ids = records.Copy();
        ScrapFiles files;
        std::string scrap(kMark);
        AppendText(scrap, files.id());
        for (ProgressScope steps(progress, ids->GetCount(), "IDS_ENGINE_COPYING");
             const RecordId& id : ids->GetRecordIDs()) {
            steps.step();
            appendRecord(scrap, id, files);
        }
        files.commit();
        bytes = std::move(scrap);
    });
}

Status DatabaseScrap::ReadRecords(std::string_view bytes, IDatabase& into, IProgress* progress,
                                  CBasePtr<IRecordList>& added)
{
    return Guard([&] {
        ByteReader scrap(bytes, Status::ConversionError);
        Require(scrap.take(kMark.size()) == kMark, Status::ConversionError);
        const ScrapFiles files(scrap.text());
        RecordImporter importer(into);
        for (ProgressScope steps(progress, bytes.size(), "IDS_ENGINE_PASTING"); !scrap.atEnd();) {
            const std::size_t left = scrap.rest().size();
            readRecord(scrap, files, importer);
            steps.step(left - scrap.rest().size());
        }
        added = importer.commit();
    });
}

} // namespace Engine
