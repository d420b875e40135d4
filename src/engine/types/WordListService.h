#pragma once

#include "services/IWordListService.h"

#include <map>
#include <mutex>
#include <tuple>

namespace Engine {

// Keeps each list that the user has changed in a text file of its own, one entry to a line.
class WordListService final : public CBaseObject<Quillmark::IWordListService> {
public:
    std::vector<std::string> GetWords(List list) const override;
    std::vector<std::string> GetDefaultWords(List list) const override;
    Status SetWords(List list, std::span<const std::string> words) override;

private:
    // A list is read again only when its file is another one, or changed: formatting asks for them at each
    // list of references.
    using FileKey = std::tuple<bool, dev_t, ino_t, off_t, time_t, long>;
    struct Read {
        FileKey key;
        std::vector<std::string> words;
    };
    mutable std::mutex m_mutex;
    mutable std::map<List, Read> m_read;
};

} // namespace Engine
