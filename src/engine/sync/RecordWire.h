#pragma once

#include "engine/core/RecordDraft.h"
#include "web/sync/SyncChunk.h"

#include <span>
#include <string_view>

// A reference as the sync service carries it, and back.
namespace Engine::RecordWire {

// The fields, type, read status and rating of the record, and the styles of its fields as one text.
void Fill(QMWebSync::CSyncChunk& chunk, const RecordDraft& record);
// Every synced field of the record takes the chunk's text, with the styles that the chunk gives it, and its
// attachments the chunk's addresses of the web; the library's files and figure, which travel apart, stay.
// Styles that can't be read leave the text plain.
void Apply(const QMWebSync::CSyncChunk& chunk, RecordDraft& record);
// Only the read status and rating, where the chunk has them.
void ApplyMarkers(const QMWebSync::CSyncChunk& chunk, RecordDraft& record);
// Whether the chunk's fields or type differ from the record's plain texts.
bool ContentDiffers(const QMWebSync::CSyncChunk& chunk, const RecordDraft& record);
// The fields whose texts differ, for the user who settles a conflict.
std::vector<Field> DifferingFields(const QMWebSync::CSyncChunk& chunk, const RecordDraft& record);

// The CRC-32 of each field's text and of the type as the server has them in the chunk, for telling later
// which side changed which field.
std::string FieldSums(const QMWebSync::CSyncChunk& chunk);

// Of a reference that both sides changed since they were as `sums` were taken: the fields that only the
// chunk changed, and those that both changed to different texts, ReferenceType for the type. Without sums
// every field that differs is taken as changed on both sides. A field of the chunk as `sent` has it, the
// sums that the library last sent the reference with, is the library's own, not changed by the other side.
struct FieldChanges {
    std::vector<Field> theirs, both;
};
FieldChanges CompareFields(const QMWebSync::CSyncChunk& chunk, const RecordDraft& record,
                           std::string_view sums, std::string_view sent = {});
// Those fields take the chunk's text, with its styles; ReferenceType takes its type.
void ApplyFields(const QMWebSync::CSyncChunk& chunk, RecordDraft& record, std::span<const Field> fields);

// What the content's comparison compares, the same for a chunk and for a record whose content doesn't differ
// from it: a reference of a copy of the library is found by it.
std::size_t ContentHash(const QMWebSync::CSyncChunk& chunk);
std::size_t ContentHash(const RecordDraft& record);

// A field's text as it may travel: characters that XML can't carry become spaces.
std::wstring WireText(std::wstring_view text);
// The same in place.
void MakeWireText(std::wstring& text);

} // namespace Engine::RecordWire
