#include "engine/store/api/DatabaseScrap.h"

#include "engine/core/Bytes.h"
#include "engine/core/Progress.h"
#include "engine/store/files/ScrapFiles.h"
#include "engine/store/records/RecordImporter.h"
#include "engine/store/records/RecordStore.h"
#include "engine/store/sql/Connection.h"
#include "engine/store/sql/LibraryFile.h"
#include "foundation/files/BytesAside.h"

#include <QThreadPool>

#include <map>

using namespace OVServices;

// A scrap is the mark, the id of its files, and then for each record its packed form and the links of those
// of its files that were kept, each with the file's number.
namespace Engine {

namespace {

constexpr std::string_view kMark = "Quillmark records 1\n";

// One library's part of a scrap: a reader whose reading began as the copy was asked for, and so sees the
// library as it was then, whatever is committed since; or, for a library whose file has moved, which no
// reader can open by its name, the library's own connection, read at once.
struct Source {
    Library* library; // Which waits for the reading before it closes.
    std::unique_ptr<Connection> reader;
    Connection* sql;
    RecordImporter::FileSource files;
    std::shared_ptr<const PendingEdit>
        pending; // Of a change then stored aside, which the reader may not see.
};

struct Writing {
    std::vector<Source> sources;
    bool aside = true;
    // Of each record in the scrap's order: its source, and its number there.
    std::vector<std::pair<std::size_t, int>> records;
    Status status = Status::Ok;
    BytesAside bytes{"Copied"};
};

void appendRecord(std::string& scrap, int number, std::string_view bytes,
                  const RecordImporter::FileSource& filesOfLibrary, ScrapFiles& files)
{
    const RecordView record(number, bytes);
    AppendText(scrap, bytes);
    for (const Field field : kLinkFields) {
        for (const FileLink& link : FileLink::AllIn(field, record.text(field))) {
            if (const CPath file = filesOfLibrary(link); !file.empty()) {
                AppendText(scrap, link.text);
                AppendNumber(scrap, files.keep(file));
            }
        }
    }
    AppendText(scrap, {});
}

// Of the scrap as it is written, before it goes aside.
constexpr std::size_t kPieceBytes = 1 << 20;

void write(Writing& writing)
{
    ScrapFiles files;
    std::string scrap(kMark);
    AppendText(scrap, files.id());
    for (const auto& [index, number] : writing.records) {
        const Source& source = writing.sources[index];
        // A damaged record is passed over, as scans pass over it.
        std::optional<std::string> body =
            source.sql->text("SELECT body FROM record_body WHERE number = ?", number);
        if (body && RecordView::IsIntact(*body)) {
            if (source.pending)
                source.pending->revise(number, *body);
            appendRecord(scrap, number, *body, source.files, files);
        } else {
            source.library->noteDamaged(number);
        }
        if (scrap.size() >= kPieceBytes) {
            writing.bytes.append(scrap);
            scrap.clear();
        }
    }
    files.commit();
    writing.bytes.append(scrap);
}

// Reads the ids' libraries from now on as they are now.
std::shared_ptr<Writing> begin(std::span<const RecordId> ids)
{
    auto writing = std::make_shared<Writing>();
    writing->records.reserve(ids.size());
    std::map<DatabaseKey, std::size_t> sources;
    for (const RecordId& id : ids) {
        const auto [source, isNew] = sources.try_emplace(id.database);
        if (isNew) {
            Library& library = Library::Holding(id);
            source->second =
                std::ranges::find(writing->sources, &library, &Source::library) - writing->sources.begin();
            if (source->second == writing->sources.size()) {
                std::unique_ptr<Connection> reader;
                if (library.file().isInPlace()) {
                    reader = library.file().openReader();
                    reader->run("BEGIN");
                    // The reading begins.
                    (void)reader->integer("SELECT count(*) FROM record_body WHERE number = 0");
                } else {
                    writing->aside = false;
                }
                Connection* sql = reader ? reader.get() : &library.sql();
                writing->sources.push_back({&library, std::move(reader), sql, FilesIn(library.dataFolder()),
                                            library.records().pendingEdit()});
            }
        }
        Require(writing->sources[source->second].library->placeOf(id) != Place::Nowhere, Status::NotFound);
        writing->records.emplace_back(source->second, id.number);
    }
    return writing;
}

class ScrapBytes final : public CBaseObject<Quillmark::IScrapBytes> {
public:
    ScrapBytes(std::shared_ptr<const Writing> writing, std::shared_future<void> written)
        : m_writing(std::move(writing)), m_written(std::move(written))
    {
    }

    bool IsWritten() const override
    {
        return m_written.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    Status GetBytes(IProgress* progress, std::string& bytes) override
    {
        return Guard([&] {
            if (!IsWritten()) {
                const ProgressScope waiting(progress, 0, "IDS_ENGINE_COPYING");
                (void)ServeUntil(progress, m_written, OnCancel::Throw);
            }
            if (m_writing->status != Status::Ok)
                Fail(m_writing->status);
            const BytesAside& aside = m_writing->bytes;
            bytes.resize(static_cast<std::size_t>(aside.size()));
            aside.read(0, bytes.data(), bytes.size());
        });
    }

private:
    std::shared_ptr<const Writing> m_writing;
    std::shared_future<void> m_written;
};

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

Status DatabaseScrap::WriteRecords(const IRecordList& records, CBasePtr<Quillmark::IScrapBytes>& bytes)
{
    return Guard([&] {
        const std::shared_ptr<Writing> writing = begin(records.GetRecordIDs());
        auto ended = std::make_shared<std::promise<void>>();
        const std::shared_future<void> written = ended->get_future().share();
        const auto work = [writing, ended] {
            writing->status = Guard([&] { write(*writing); });
            writing->sources.clear(); // Its libraries may close once it has let go of their files.
            ended->set_value();
        };
        if (writing->aside) {
            for (const Source& source : writing->sources)
                source.library->readsAsideUntil(written);
            QThreadPool::globalInstance()->start(work);
        } else {
            work();
        }
        bytes = CreateInstance<ScrapBytes>(writing, written);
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
