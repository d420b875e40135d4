#pragma once

#include "engine/store/files/FileLink.h"

// Which records use which files. The table `record_link` follows the records' two link fields.
namespace Engine {

class Library;
class Transaction;

struct RecordLink {
    int record;
    FileLink link;
};

// By record, those in the Trash too.
std::vector<RecordLink> AllLinks(const Library& library);
std::vector<FileLink> LinksOf(const Library& library, int record);

// For RecordStore: one link field of a record has changed.
void UpdateLinks(Transaction& transaction, int record, Field field, std::string_view oldText,
                 std::string_view newText);
// For RecordStore: a record is deleted. Its files go once that is stored.
void DropLinks(Transaction& transaction, int record);

// Removes a stored file, unless a record uses it.
void ReleaseFile(const Library& library, const FileLink& link);
// The same for each link that is in the first text and not in the second.
void ReleaseFiles(const Library& library, Field field, std::string_view oldText, std::string_view newText);

} // namespace Engine
