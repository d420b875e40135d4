/*
 * Works out which notes need another id so that ids ascend in the order of the notes, with
 * footnotes and closing notes numbered apart. The constructor does the work and the queries look
 * up its result. Changes are keyed by a note's address, so they apply to the very Note objects
 * that the document had at that time.
 */
#include "writer/docx/NoteIds.h"

#include "writer/model/Notes.h"

#include <algorithm>
#include <charconv>

namespace Writer {

NoteIds::NoteIds(const Document& document)
{
    for (const Word::StoryType type : {Word::StoryType::Footnotes, Word::StoryType::ClosingNotes}) {
        const Story& story = document.notes(type);
        std::vector<std::pair<const Note*, long long>> notes;
        for (int index = 0, count = story.counts().divisions; index < count; ++index) {
            const std::shared_ptr<Note> note = NoteNumbered(story, index);
            long long id = 0;
            const std::string& text = note->id;
            // Ids that aren't numbers are left as they are.
            if (std::from_chars(text.data(), text.data() + text.size(), id).ptr != text.data() + text.size())
                return;
            notes.emplace_back(note.get(), id);
        }
        // The ids in use are sorted and dealt out again: notes with 1, 3, 2 get 1, 2, 3, and the
        // first has no change recorded.
        std::vector<long long> ids(notes.size());
        std::ranges::transform(notes, ids.begin(), [](const auto& note) { return note.second; });
        std::ranges::sort(ids);
        for (std::size_t index = 0; index < notes.size(); ++index) {
            if (notes[index].second != ids[index])
                m_changed.emplace(notes[index].first, std::to_string(ids[index]));
        }
        if (std::ranges::any_of(notes, [&](const auto& note) { return m_changed.contains(note.first); }))
            m_changedTypes.push_back(type);
    }
}

const std::string& NoteIds::of(const Note& note) const
{
    const auto changed = m_changed.find(&note);
    return changed == m_changed.end() ? note.id : changed->second;
}

bool NoteIds::changeStory(const Story& story) const
{
    if (m_changedTypes.empty())
        return false;
    // The main text is affected by a change of either kind, a story of notes by changes to its
    // own.
    return story.type() == Word::StoryType::MainText || std::ranges::count(m_changedTypes, story.type()) > 0;
}

} // namespace Writer
