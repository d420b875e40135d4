/*
 * Prints a list of references through one of two data sources: one has the engine format the whole
 * list in a single step, the other writes record XML, a record at a time. Both SaveRecordList
 * overloads go through save, which picks the source and hands it to the print call it was given.
 * In either source Begin opens the stream, and DoNext returns true while there is more to write,
 * or closes the stream and returns false.
 */
#include "gateway/RecordListOutput.h"

#include "foundation/failure/StatusError.h"
#include "foundation/record/RecordXml.h"
#include "foundation/streams/CFormatterCallback.h"
#include "foundation/streams/PrintServices.h"
#include "foundation/strings/LocalString.h"
#include "foundation/xml/CXmlWriter.h"
#include "gateway/Accessors.h"
#include "gateway/CGlobalStyleSettings.h"
#include "services/IFormatRecordListService.h"
#include "services/IRecordParser.h"

using namespace OVServices;
using namespace PrintStream;
using Common::UTF8ToWide;

namespace {

CBasePtr<IProgress> progressOf(const RecordListOptions& options)
{
    return options.progressMessage.empty() ? nullptr : GetProgressService();
}

// Calls print(source, format) with the source that suits the format.
template <class Print>
bool save(const IRecordList& list, OutputFormat format, const RecordListOptions& options, Print print)
{
    // The XML source writes its markup itself, so its output is printed as plain UTF-8 text.
    if (format == OutputFormat::RecordXml) {
        CQMVProgressiveXMLDS source(list, progressOf(options));
        return print(source, OutputFormat::Utf8Text);
    }
    CPrintRecordListDataSource source(list, options);
    return print(source, format);
}

} // namespace

bool CPrintRecordListDataSource::Begin(IStream& stream)
{
    stream.Open(ReferenceListPageLayout());
    return true;
}

bool CPrintRecordListDataSource::DoNext(IStream& stream)
{
    CXmlWriter spec;
    spec.OpenElement("format_reflist");
    spec.AddElement("style", m_options.style.empty() ? CGlobalStyleSettings::GetInstance().GetOutputStyle()
                                                     : m_options.style);
    if (!m_options.progressMessage.empty())
        spec.AddElement("progress-message", m_options.progressMessage);
    spec.CloseElement();

    // A source that let go of its list has run.
    ThrowOnError(m_list ? Status::Ok : Status::Failed);
    // The ids are copied out first, because the list may be released before they are formatted.
    std::vector<RecordId> ids(m_list->GetRecordIDs().begin(), m_list->GetRecordIDs().end());
    // Only a list handed over for keeping is released. m_list points to the same object, so it is
    // cleared too, and a second run then fails at the check above.
    if (m_held) {
        m_held = nullptr;
        m_list = nullptr;
    }
    FailOnError(GetFormatRecordListService()->FormatRecordList(
        std::move(ids), spec.GetOutput(), *MakeFormatterCallback(stream), progressOf(m_options).get()));
    stream.Close();
    return false;
}

CQMVProgressiveXMLDS::CQMVProgressiveXMLDS(const IRecordList& list, CBasePtr<IProgress> progress)
    : m_list(list.Copy()), m_progress(std::move(progress))
{
}

CQMVProgressiveXMLDS::~CQMVProgressiveXMLDS()
{
    // Ends the progress when a step threw, on Cancel for instance, and the closing step was never
    // reached.
    endProgress();
}

bool CQMVProgressiveXMLDS::Begin(IStream& stream)
{
    stream.Open(ReferenceListPageLayout());
    stream.Write(UTF8ToWide(RecordXml::kDeclaration));
    stream.Write(UTF8ToWide(RecordXml::kExportOpening));
    m_written = 0;
    // True only when there is a progress object, so endProgress needs no null check of its own.
    m_progressShown = static_cast<bool>(m_progress);
    if (m_progress)
        m_progress->BeginProgress(0, m_list->GetCount(),
                                  Common::LocalString("IDS_PRINTHELPERS_PROGRESS_DLG"));
    return true;
}

bool CQMVProgressiveXMLDS::DoNext(IStream& stream)
{
    // A list of three takes four steps: records 0, 1 and 2, then the closing. An empty list gets
    // just the opening and the closing.
    if (m_written == m_list->GetCount()) {
        stream.Write(UTF8ToWide(RecordXml::kExportClosing));
        endProgress();
        stream.Close();
        return false;
    }
    if (m_progress && !m_progress->IncrementProgress())
        throw StatusError(Status::Cancelled);

    CBasePtr<Quillmark::IParsedRecord> record;
    // The index moves on before the status is looked at, so a damaged record is passed over and
    // not tried again.
    const Status status = GetRecordParser()->GetRecord(m_list->GetRecordID(m_written++), record);
    // A record whose body is damaged is left out, as searches leave it out; the library tells the user which.
    if (status == Status::DatabaseDamaged)
        return true;
    FailOnError(status);
    std::string xml;
    FailOnError(record->GetRecordXml(xml));
    stream.Write(UTF8ToWide(RecordElementsOf(xml)));
    return true;
}

void CQMVProgressiveXMLDS::endProgress()
{
    // Clearing the flag in the same step lets both the last DoNext and the destructor call this,
    // while EndProgress runs once.
    if (std::exchange(m_progressShown, false))
        m_progress->EndProgress();
}

bool SaveRecordList(const IRecordList& list, OutputFormat format, std::ostream& out,
                    const RecordListOptions& options)
{
    // Despite their names, PrintToFile is the one that takes the ostream, and PrintToStream below
    // takes the path.
    return save(list, format, options,
                [&](IDataSource& source, OutputFormat as) { return PrintToFile(source, as, out); });
}

bool SaveRecordList(const IRecordList& list, OutputFormat format, const CPath& file,
                    const RecordListOptions& options)
{
    return save(list, format, options,
                [&](IDataSource& source, OutputFormat as) { return PrintToStream(source, as, file); });
}
