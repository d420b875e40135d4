#pragma once

#include "engine/core/RecordDraft.h"
#include "engine/store/Library.h"
#include "services/IParsedRecord.h"

namespace Engine {

// A record held apart from its library, if it has one, until it is saved.
class ParsedRecord final : public CBaseObject<Quillmark::IParsedRecord> {
public:
    // A stored record, or with an empty id a new one.
    ParsedRecord(Library& library, RecordId id);
    // A stored record, from the bytes that were read for it.
    ParsedRecord(Library& library, RecordId id, const RecordView& stored);
    // A record of no library, which keeps the number and the source that it came with.
    explicit ParsedRecord(const QMRecord& record);

    RecordId GetRecordID() const override;
    RefType GetReferenceType() const override;
    void SetReferenceType(RefType type) override;
    void GetTimestamps(std::int64_t& added, std::int64_t& updated) const override;
    std::vector<Field> GetFieldIDs() const override;
    std::string GetField(Field field) const override;
    Status SetField(Field field, std::string_view text) override;
    Status FormatField(Field field, OVServices::IFormatServiceCallback& callback) const override;
    Status BeginField(Field field) override;
    Status AppendFieldText(Field field, std::string_view text,
                           const OVServices::IFormatServiceCallback::TextAttributes& attributes) override;
    Status EndField(Field field) override;
    Status GetRecordXml(std::string& xml) const override;
    Status Save(bool updateTermLists, RecordId& id) override;

private:
    CStyledString styledField(Field field) const;

    CBasePtr<Library> m_library;
    RecordId m_id;
    RecordDraft m_record;
    std::map<Field, CStyledString> m_identity; // The number and the source.
    std::map<Field, CStyledString> m_begunFields;
};

} // namespace Engine
