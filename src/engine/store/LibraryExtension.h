#pragma once

#include "services/FieldID.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>

namespace Engine {

class Library;
class RecordView;
class Transaction;
struct QueryTerm;

// Whether saving a record adds its names and keywords to the term lists: all of them, or only those of the
// fields that the save changed, as a change to many records does.
enum class TermUpdate { No, Yes, Changed };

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
    // For such a change: what onRecordSaved does of a record that needs no transaction, made on other threads
    // ahead of it, any number at once; what that answers is called in its place on the change's thread, in
    // the records' order, where it isn't null. Null where onRecordSaved does it all.
    using Noting = std::function<void(Transaction&)>;
    using NotingAhead = std::function<Noting(const RecordView& before, const RecordView& record)>;
    virtual NotingAhead notesAhead() { return {}; }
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
