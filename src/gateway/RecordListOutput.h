#pragma once

#include "foundation/files/CPath.h"
#include "foundation/streams/PrintStream.h"
#include "services/IProgress.h"
#include "services/IRecordList.h"

#include <iosfwd>
#include <string>

// Lists of references as formatted text or as record XML. What the engine refuses is reported and thrown as a
// StatusError, and Cancel is thrown as Status::Cancelled. To show references on screen or on paper, run
// CPrintRecordListDataSource into a DocumentStream with DoFileStream.

struct RecordListOptions {
    std::wstring style; // Empty for the current output style.
    // Without a message no progress is shown.
    std::string progressMessage;
};

// Formats the whole list in one step.
class CPrintRecordListDataSource : public PrintStream::IDataSource {
public:
    // The list must outlive it.
    explicit CPrintRecordListDataSource(const OVServices::IRecordList& list, RecordListOptions options = {})
        : m_list(&list), m_options(std::move(options))
    {
    }
    // Lets go of the list once it has read the ids, so that a list that only it holds isn't held while it is
    // formatted. It runs once.
    explicit CPrintRecordListDataSource(CBasePtr<OVServices::IRecordList> list,
                                        RecordListOptions options = {})
        : m_list(list.get()), m_held(std::move(list)), m_options(std::move(options))
    {
    }

    bool Begin(PrintStream::IStream& stream) override;
    bool DoNext(PrintStream::IStream& stream) override;

private:
    const OVServices::IRecordList* m_list; // None once it has let go of what it held.
    CBasePtr<OVServices::IRecordList> m_held;
    RecordListOptions m_options;
};

// Writes record XML, one record in each step.
class CQMVProgressiveXMLDS : public PrintStream::IDataSource {
public:
    explicit CQMVProgressiveXMLDS(const OVServices::IRecordList& list,
                                  CBasePtr<OVServices::IProgress> progress = {});
    ~CQMVProgressiveXMLDS() override;

    bool Begin(PrintStream::IStream& stream) override;
    bool DoNext(PrintStream::IStream& stream) override;

private:
    void endProgress();

    CBasePtr<OVServices::IRecordList> m_list;
    CBasePtr<OVServices::IProgress> m_progress;
    bool m_progressShown = false;
    int m_written = 0;
};

// In any format. False, when the user has been told, if the output could not be written.
[[nodiscard]] bool SaveRecordList(const OVServices::IRecordList& list, PrintStream::OutputFormat format,
                                  std::ostream& out, const RecordListOptions& options = {});
// The file is replaced only when all went well.
[[nodiscard]] bool SaveRecordList(const OVServices::IRecordList& list, PrintStream::OutputFormat format,
                                  const CPath& file, const RecordListOptions& options = {});
