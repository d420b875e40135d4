#pragma once

#include "foundation/files/CPath.h"
#include "services/IDatabase.h"

#include <compare>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// What the sync server holds, read from its own database while it runs: what the libraries that sync with
// it are checked against.
class OnlineStore {
public:
    // A file as both sides can tell it.
    struct File {
        std::string name;
        std::int64_t size = 0;
        std::string checksum; // CRC-32, as eight hexadecimal digits.

        static File Of(const CPath& path);
        auto operator<=>(const File&) const = default;
        friend void PrintTo(const File& file, std::ostream* out)
        {
            *out << file.name << " (" << file.size << " bytes, " << file.checksum << ")";
        }
    };
    struct FileItem {
        std::string guid, owner;
        std::int64_t usn = 0;
        File file;
    };

    // A reference as the library that sent it names it: by the number of its record there.
    struct Reference {
        std::int64_t record = 0;
        std::string title;
        bool deleted = false; // In the Trash.
    };

    explicit OnlineStore(const CPath& data) : m_database(data / "sync.sqlite") {}

    // The files of references that are not expunged, in order.
    std::vector<File> files() const;
    std::vector<FileItem> fileItems() const;
    // The references that are not expunged, by GUID.
    std::map<std::string, Reference> references() const;
    // Items of the kind that are not expunged.
    int count(const std::string& kind) const;

private:
    CPath m_database;
};

// What a library holds, to be compared with the server and the other libraries: each title of the library and
// of its Trash, with the files of its reference, and all of those files.
std::map<std::string, std::vector<OnlineStore::File>> FilesByTitle(OVServices::IDatabase& library);
std::vector<OnlineStore::File> AllFiles(OVServices::IDatabase& library);
