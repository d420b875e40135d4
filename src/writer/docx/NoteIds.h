#pragma once

#include "writer/model/Document.h"

#include <unordered_map>

namespace Writer {

// The ids with which the notes of a document are written: ascending in the order of their references, as
// word processors write them and as some read them, however the notes were made. A note made in front of
// others has a larger id, so the ids that the notes have are handed out again, in order.
class NoteIds {
public:
    explicit NoteIds(const Document& document);

    const std::string& of(const Note& note) const;
    bool changes(const Note& note) const { return m_changed.contains(&note); }
    // Whether the story names a note whose id changes: it must then be written afresh.
    bool changeStory(const Story& story) const;

private:
    std::unordered_map<const Note*, std::string> m_changed;
    std::vector<Word::StoryType> m_changedTypes;
};

} // namespace Writer
