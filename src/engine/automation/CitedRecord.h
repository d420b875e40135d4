#pragma once

#include "citation/Citation.h"
#include "citation/Figure.h"
#include "citation/RecordKey.h"
#include "engine/match/CitationMatcher.h"
#include "engine/store/Library.h"
#include "foundation/record/QMRecord.h"

namespace Engine {

// A record as the add-in deals with it: the current one of a library, or the copy that a document carries.
class CitedRecord {
public:
    // Throws when the record has gone.
    static CitedRecord InLibrary(const RecordId& id);
    // Of damaged XML, what can be read.
    static CitedRecord Embedded(std::wstring xml);

    // Null for an embedded one.
    const RecordId& id() const { return m_id; }
    const QMRecord& record() const { return m_contents->record; }
    // The <record> element for a document.
    const std::wstring& xml() const { return m_contents->xml; }
    // The bytes for a RecordView, to match or sort an embedded record like any other.
    std::string pack() const;
    int number() const;
    bool fits(const WT::Citation& citation) const;

    // Sets what says which record is cited; the rest of the citation stays.
    void identify(WT::Citation& citation) const;
    WT::Citation citation() const;
    // Labels and values by turns.
    std::vector<CStyledString> preview() const;
    WT::Figure figure() const;

private:
    // Shared by copies, since a document's records are copied from one format to the next.
    struct Contents {
        QMRecord record;
        std::wstring xml;
    };

    CitedRecord();

    RecordId m_id;
    std::shared_ptr<const Contents> m_contents;
};

// Library records as one document cited them last, kept until their library or reference type changes, so
// that formatting the document again makes only the new ones.
class CitedRecordCache {
public:
    // Throws when the record has gone.
    const CitedRecord& inLibrary(const RecordId& id);
    // Forgets those that were not asked for since the last call.
    void dropUnused();
    // Takes those of `other` that it hasn't, as not yet asked for.
    void adopt(CitedRecordCache&& other);

private:
    struct Entry {
        std::int64_t changeCount = 0;
        std::string typeName;
        CitedRecord record;
        bool used = true;
    };
    std::map<RecordId, Entry> m_entries;
};

// The record of an open library that an embedded one is a copy of; null when there is none. With
// Place::Trash, the one that the library has moved to its Trash.
RecordId FindOriginal(const WT::RecordKeys& keys, const Libraries& libraries, Place place = Place::Library);

// Tells the records of a document apart: the same for all copies of one, however old.
std::wstring IdentityOf(const WT::RecordKeys& keys, const std::wstring& xml);

// Notes that a record is cited from its library.
void AddToKeyMap(WT::LibraryKeyMap& map, const RecordId& id);
std::wstring LibraryName(const RecordId& id);

} // namespace Engine
