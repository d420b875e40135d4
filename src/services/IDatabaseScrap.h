#pragma once

#include "services/IBase.h"
#include "services/IDatabase.h"
#include "services/Status.h"

#include <string>
#include <string_view>

namespace Quillmark {

// The bytes of records on their way to the clipboard, written on a thread of the pool. Main thread only.
class IScrapBytes : public Orvane::IBase {
public:
    virtual bool IsWritten() const = 0;
    // Waits until they are written, serving the window through the progress meanwhile (Cancelled when the
    // user cancels the wait, which leaves the writing to go on); without one it only waits. They are kept
    // aside in a temporary file meanwhile, and read into `bytes` at each call.
    virtual Status GetBytes(OVServices::IProgress* progress, std::string& bytes) = 0;
};

// Records as bytes for the clipboard. The bytes outlive the records: the files of the last two scraps are
// kept in the user's cache, so nobody need spare what is on the clipboard. Bytes that come
// back are checked, since any program can have put them there.
class IDatabaseScrap : public Orvane::IBase {
public:
    // The records as they are at the call: their libraries are read from there on, on a thread of the pool,
    // as they were then, so that what is changed or deleted meanwhile, their files too, is written as it
    // was. A library doesn't close, nor remove a file, before its part is read.
    virtual Status WriteRecords(const OVServices::IRecordList& records, CBasePtr<IScrapBytes>& bytes) = 0;
    virtual Status ReadRecords(std::string_view bytes, OVServices::IDatabase& into,
                               OVServices::IProgress* progress, CBasePtr<OVServices::IRecordList>& added) = 0;
};

} // namespace Quillmark
