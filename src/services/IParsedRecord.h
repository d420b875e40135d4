#pragma once

#include "services/FieldID.h"
#include "services/IBase.h"
#include "services/IFormatServiceCallback.h"
#include "services/RecordId.h"
#include "services/ReferenceTypeID.h"
#include "services/Status.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmark {

// One record, read whole. Changes stay in this object until Save.
class IParsedRecord : public Orvane::IBase {
public:
    // Empty for a record that was never saved.
    virtual RecordId GetRecordID() const = 0;
    virtual RefType GetReferenceType() const = 0;
    virtual void SetReferenceType(RefType type) = 0;
    // Seconds since 1970; 0 when no date is recorded.
    virtual void GetTimestamps(std::int64_t& added, std::int64_t& updated) const = 0;

    // The fields that have text.
    virtual std::vector<Field> GetFieldIDs() const = 0;
    // Plain text; empty for an empty field. The type and the number are decimal. Neither the number nor the
    // two dates can be set, and the dates come only from GetTimestamps.
    virtual std::string GetField(Field field) const = 0;
    virtual Status SetField(Field field, std::string_view text) = 0;
    // Delivers a field with its styles.
    virtual Status FormatField(Field field, OVServices::IFormatServiceCallback& callback) const = 0;
    // Replace a field by styled pieces.
    virtual Status BeginField(Field field) = 0;
    virtual Status AppendFieldText(Field field, std::string_view text,
                                   const OVServices::IFormatServiceCallback::TextAttributes& attributes) = 0;
    virtual Status EndField(Field field) = 0;

    // The record as a document of its own: declaration, <records>, one <record>.
    virtual Status GetRecordXml(std::string& xml) const = 0;
    // Stores the record durably; a new one gets its number here.
    virtual Status Save(bool updateTermLists, RecordId& id) = 0;
};

} // namespace Quillmark
