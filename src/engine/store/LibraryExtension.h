#pragma once

#include "services/FieldID.h"

#include <functional>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace Engine {

class Connection;
class Library;
class RecordView;
class Transaction;
struct QueryTerm;

// Whether saving a record adds its names and keywords to the term lists: all of them, or only those of the
// fields that the save changed, as a change to many records does.
enum class TermUpdate { No, Yes, Changed };

// What an extension makes of a change of many records stored aside (RecordStore::editAside), and writes in
// the change's own transaction, so that the file has both or neither. Made on the window's thread as the
// change begins; while it is stored, `ahead` is called on other threads, any number at once, what that
// answers (where it isn't null) on one thread in the records' order, and then `noted` there.
class NotedAside {
public:
    virtual ~NotedAside() = default;
    using Noting = std::function<void()>;
    using Write = std::function<void(Connection& sql)>;
    virtual Noting ahead(const RecordView& before, const RecordView& record) = 0;
    // Once every record is noted: what is called once the change's records are written, in its transaction,
    // and let go of on its thread. Until the change commits, other connections read the file as it was before
    // it, or as the changes stored before it left it, where what the write needs may be read meanwhile.
    virtual Write noted() = 0;
    // On the window's thread, once the change has ended, stored or not.
    virtual void ended() {}
};

// What a change stored aside writes after its records, once made, and calls once it has ended.
struct AsideNotes {
    std::shared_future<std::vector<NotedAside::Write>> writes;
    std::function<void()> ended;
};

// What another part of the engine keeps for each open library, such as its term lists or the text of its
// PDFs. It is made when the library has opened, and destroyed just before the file is closed. Its tables
// belong in sql/Schema.cpp; what can be rebuilt may lie in the data folder instead.
class LibraryExtension {
public:
    using Factory = std::function<std::unique_ptr<LibraryExtension>(Library&)>;
    // Call it while registering.
    static void Add(Factory factory);

    virtual ~LibraryExtension() = default;

    // These two run inside the transaction, which fails if they throw. For what must wait until the change is
    // stored there is Transaction::afterCommit. A record that is new was empty before.
    virtual void onRecordSaved(Transaction&, const RecordView& /*before*/, const RecordView&, TermUpdate) {}
    // Whether onRecordSaved, told with TermUpdate::Changed of a record whose type stays, reads the field. A
    // change of many records that is stored aside tells only those that do, of only the fields that they
    // read, which it has changed, and of the type.
    virtual bool readsChanged(Field) { return false; }
    // For such a change, of the fields that the extension reads: what onRecordSaved does of its records, made
    // while the change is stored. Null where onRecordSaved does it all.
    virtual std::shared_ptr<NotedAside> notesAside(std::span<const Field> /*fields*/) { return nullptr; }
    virtual void onRecordsDeleted(Transaction&, std::span<const int> /*numbers*/) {}
    // The file of a record's link has new content.
    virtual void onFileChanged(Transaction&, int /*record*/, const std::string& /*link*/) {}

    // Adds those candidates whose attached files match the term (see TextMatcher). They are in ascending
    // order.
    virtual void searchAttachments(const QueryTerm&, std::span<const int> /*candidates*/,
                                   std::unordered_set<int>& /*hits*/)
    {
    }
};

} // namespace Engine
