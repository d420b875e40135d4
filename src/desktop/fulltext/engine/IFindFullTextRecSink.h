#pragma once

#include "foundation/files/CTemporaryFolder.h"
#include "foundation/record/QMRecord.h"
#include "services/IRecordList.h"
#include "services/RecordId.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A file that find full text downloaded: its bytes while they are few, else the file that they were written
// to as they came, in a private folder that goes with the last who holds it.
struct FullTextFile {
    std::string bytes;
    std::shared_ptr<const CTemporaryFolder> folder;
    CPath path; // Empty while the bytes are held.
};

// How find full text gets a client's records and tells it what it found. The client keeps it alive while it
// has records queued or running. Called on the main thread.
class IFindFullTextRecSink {
public:
    struct Record {
        QMRecord record;
        std::string referenceText;             // The record as records XML, for the links service.
        std::vector<std::wstring> attachments; // The file names of its attached files.
    };

    // While true, the client's records get no slices.
    virtual bool IsPaused() const = 0;
    // False when the record can't be had, as when it has been deleted.
    virtual bool OnGetRec(const RecordId& id, Record& out) = 0;
    // Told once, on the main thread, whether the file was attached. The engine lets go of it when the record
    // no longer waits for the answer, as when the run is cancelled; the file is then given up.
    using AttachDone = std::weak_ptr<const std::function<void(bool attached)>>;

    // A PDF to attach under that name, which may take a while: the answer goes to `done`. `url` is where it
    // was found, when the rules let that be kept with it, else empty. With `alreadyAttached` the record has
    // it, and there is nothing to do or to answer.
    virtual void OnAttachFile(const RecordId& id, const std::wstring& fileName, const std::wstring& url,
                              FullTextFile file, bool alreadyAttached, AttachDone done) = 0;
    virtual bool OnAttachUrl(const RecordId& id, const std::wstring& url) = 0;
    virtual void OnNotFound(const RecordId& id) = 0;
    virtual void OnRecComplete(const RecordId& id) = 0;
    // All of the client's records are done.
    virtual void OnComplete() = 0;

protected:
    ~IFindFullTextRecSink() = default;
};
