#pragma once

#include "engine/sync/SyncContext.h"
#include "engine/sync/SyncTask.h"
#include "engine/sync/UploadReadAhead.h"

#include <chrono>
#include <deque>
#include <future>

namespace Engine {

// One call to the service and what follows when it succeeds, on the main thread. Without operations: the
// call isn't ready yet, and the step goes on at the next turn.
struct SyncCall {
    std::vector<SyncTask::Operation> operations;
    std::function<void()> done;
    // When the call fails with the status: true when that is no failure of the sync (an expunge of what the
    // server no longer has, an item that the server refuses).
    std::function<bool(int)> failed = [](int) { return false; };
};

// Prepares the calls that send the library's changes, one kind at a time.
class ChangeSender {
public:
    // What each upload step sends, in the order of the steps.
    enum class What {
        ExpungedFiles,
        ExpungedFigures,
        ExpungedReferences,
        ExpungedGroups,
        ExpungedGroupSets,
        NewGroupSets,
        ChangedGroupSets,
        NewGroups,
        ChangedGroups,
        NewReferences,
        ChangedReferences,
        ChangedFigures,
        ChangedFiles,
        PendingResources,
    };
    static constexpr int kBatch = 100;
    static constexpr auto kPackingSlice = std::chrono::milliseconds(10);

    explicit ChangeSender(SyncContext& context) : m_context(context) {}

    // Nothing when none of that kind is left to send.
    std::optional<SyncCall> next(What what);
    // While a batch of references is out, the next one of the kind is packed a slice at a time, so that it
    // can go as soon as the answer has come. True while more of it is to be packed. It writes only the GUIDs
    // that its new references will go with.
    bool packAhead(What what);
    // Many changes are to be sent: they are counted on the pool, and the records of the first new references
    // read ahead after them.
    std::future<long> countChangesAside();
    // What the service answered for the last batches of references is stored, if it is yet to be, with the
    // GUIDs of the batch packed ahead: while the next batch is out, or before anything reads what is left to
    // send. True if there was some answer.
    bool storeAnswered();
    // Whether the batch packed ahead, if any, has its request and its sums made, to be stored with the last
    // answer.
    bool aheadWritten() const;

private:
    // The sums of the references' fields, by the record map's keys.
    using Sums = std::map<std::string, std::string>;
    // What is being made of a batch's records on the pool, waited for as it goes.
    struct Writing {
        std::future<Sums> future;

        Writing() = default;
        explicit Writing(std::future<Sums> future) : future(std::move(future)) {}
        Writing(Writing&&) = default;
        Writing& operator=(Writing&& other)
        {
            wait();
            future = std::move(other.future);
            return *this;
        }
        ~Writing() { wait(); }
        void wait() const
        {
            if (future.valid())
                future.wait();
        }
    };
    // References and what they were when they were packed, by the record map's keys.
    struct Batch {
        bool fresh = true;
        std::map<std::string, SyncRow> rows;
        QMWebSync::RecordMap records;
        std::deque<SyncRow> toPack;
        std::vector<std::string> unmarked; // New references named but whose GUIDs are yet to be stored.
        // The request of its calls, and then the sums of its references' fields, made on the pool from its
        // records once it is packed and named ahead, while the last batch is out: on the call's thread and
        // as the answer was stored, they held up each call by the time that they take. The sums are stored
        // before the call goes, with the last answer where they are made by then, else as it goes
        // (`noteSending`), and waited for before the records change or go.
        std::future<std::string> calls;
        Writing sums;
        std::optional<Sums> summed; // Taken from `sums`, or made here.
        bool noted = false;         // Its sums are stored.
    };

    std::optional<SyncCall> expunge(SyncItemType kind);
    std::optional<SyncCall> references(bool fresh);
    // The next references of the kind to send, but those of `leaving`; `onward`, only those after the
    // records of the batches under way.
    std::vector<SyncRow> nextReferences(bool fresh, const std::map<std::string, SyncRow>& leaving,
                                        bool onward = false) const;
    void packSome(Batch& batch) const;
    // The records up to `record` are being packed.
    void readAhead(int record);
    // Its new references are given the GUIDs that they go with, but those that went with one before, and
    // those that it was given are stored, with the sums of its references' fields.
    void noteSending(Batch& batch) const;
    static const Sums& sumsOf(Batch& batch);
    static void noteSums(Transaction& transaction, Batch& batch);
    // The GUIDs are chosen; `mark` stores them.
    static void choose(Batch& batch);
    static void mark(Transaction& transaction, const Batch& batch);
    // The batch packed ahead becomes the one to send, unless one of its references has changed since.
    bool takeAhead(bool fresh);
    // Files or figures: found once for the step, and found again once those are done.
    std::optional<SyncCall> nextResource(What what);
    std::optional<SyncCall> group(const SyncRow& row);
    std::optional<SyncCall> groupSet(const SyncRow& row);
    std::optional<SyncCall> resource(const SyncRow& row);
    QMWebSync::CSyncChunk pack(const SyncRow& row, bool fresh) const;
    bool refused(const SyncItem& item) const;
    void refuse(const SyncItem& item);
    // Rows of the kinds that are not refused.
    std::vector<SyncRow> pick(std::vector<SyncRow> rows) const;
    // A file or figure goes with the bytes of the checksum.
    std::function<void()> sent(const SyncRow& row, bool fresh, std::optional<std::uint32_t> checksum);
    // The server's refusal of the item is the item's failure, not the sync's.
    SyncCall refusable(std::vector<SyncTask::Operation> operations, const SyncRow& row, bool fresh,
                       std::optional<std::uint32_t> checksum = std::nullopt);

    // A batch that the service answered, with what it answered for each reference.
    struct Answered {
        std::map<std::string, SyncRow> rows;
        QMWebSync::RecordMap records;
        std::map<std::string, std::string> sums; // Of those whose sums were made ahead.
        // Of a record whose sums were made, only the answer is read once it has come, and its fields go, but
        // not as it comes: freed there, they held up the next call.
        bool holdsFields = false;
        bool fresh = false;
    };
    void dropAnsweredFields();

    SyncContext& m_context;
    Batch m_batch;                   // Its records become the record map that goes to the service.
    std::deque<Answered> m_answered; // In the order answered.
    Sums m_sending;                  // Of the batch that is out.
    bool m_packing = false;
    std::optional<Batch> m_ahead;
    std::optional<UploadReadAhead> m_readAhead; // While new references are packed ahead.
    std::size_t m_callsRoom = 0;                // For the next batch's request.
    std::deque<SyncRow> m_resources;
    std::optional<What> m_resourcesOf;
    mutable std::optional<std::string> m_libraryId; // Where the references come from, read once.
};

} // namespace Engine
