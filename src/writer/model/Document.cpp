/*
 * Holds a document's stories, styles, settings and present bookmarks, and reports their changes.
 * Stories announce their edits through storyChanged and bookmarkMoved, while styles and variables
 * change here. An undoable change is recorded as a closure that swaps the value it keeps with the
 * current one, so that one closure serves both undo and redo.
 */
#include "writer/model/Document.h"

namespace Writer {

using Word::StoryType;

std::uint64_t NextRevision()
{
    // The count is shared by the whole process, so two documents have no revision in common. The
    // first number is 1.
    static std::uint64_t last = 0;
    return ++last;
}

Document::Document()
{
    // The order matters: mainText takes the first story, and notes the ones at 1 and 2.
    for (const StoryType type : {StoryType::MainText, StoryType::Footnotes, StoryType::ClosingNotes})
        addStory(type);
}

Story& Document::notes(StoryType type) const
{
    return *m_stories[type == StoryType::Footnotes ? 1 : 2];
}

Story& Document::addStory(StoryType type, Story* host)
{
    return *m_stories.emplace_back(std::make_unique<Story>(*this, type, host));
}

Story* Document::findStory(StoryType type, const Story* previous) const
{
    // While `previous` is set, stories are passed over. Reaching it clears it, but after the test,
    // so that it isn't found again itself.
    for (const auto& story : m_stories) {
        if (!previous && story->type() == type && story->isPresent())
            return story.get();
        if (story.get() == previous)
            previous = nullptr;
    }
    return nullptr;
}

void Document::changeStyle(const Style& style, Style definition)
{
    if (definition == style)
        return;
    // Holds the style by reference, so the style must outlive the undo step.
    UndoStack::Toggle toggle = [this, &style, definition = std::move(definition)]() mutable {
        m_styles.exchange(style, definition);
        m_revision = NextRevision();
        changed();
    };
    // Runs before it is recorded, so that the stack gets it holding the former definition.
    toggle();
    m_undoStack.record(std::move(toggle), sizeof(UndoStack::Toggle) + sizeof(Style));
}

void Document::setSettings(Settings settings)
{
    if (settings == m_settings)
        return;
    m_settings = std::move(settings);
    changed();
}

void Document::setVariable(const std::wstring& name, std::optional<std::wstring> value)
{
    const std::vector<Settings::Variable>& variables = m_settings.variables;
    const auto found = std::ranges::find(variables, name, &Settings::Variable::name);
    const auto index = static_cast<std::size_t>(found - variables.begin());
    // Copied before putVariable, which can overwrite the value or move the whole vector.
    std::optional<std::wstring> was = found == variables.end() ? std::nullopt : std::optional(found->value);
    if (was == value)
        return;
    putVariable(name, std::move(value), index);
    changed();
    if (!m_undoStack.isRecording())
        return;
    // The step keeps the variable's value alone: another can hold a whole list.
    const std::size_t bytes =
        sizeof(UndoStack::Toggle) + (name.capacity() + (was ? was->capacity() : 0)) * sizeof(wchar_t);
    // Those who read a variable once, as an add-in, know by the revision that it may hold another value.
    m_undoStack.record(
        [this, name, index, other = std::move(was)]() mutable {
            // Undoing a change from "1" to "2" puts "1" back and keeps "2" for the redo.
            other = putVariable(name, std::move(other), index);
            m_revision = NextRevision();
            changed();
        },
        bytes);
}

// Answers with what it held. One that comes back stands where it stood, as far as there are variables before
// it.
std::optional<std::wstring> Document::putVariable(const std::wstring& name, std::optional<std::wstring> value,
                                                  std::size_t index)
{
    std::vector<Settings::Variable>& variables = m_settings.variables;
    const auto found = std::ranges::find(variables, name, &Settings::Variable::name);
    std::optional<std::wstring> was;
    if (found != variables.end()) {
        was = std::move(found->value);
        if (value)
            found->value = std::move(*value);
        else
            variables.erase(found);
    } else if (value) {
        // With index 1, b comes back between a and c; an index past the end appends.
        variables.insert(variables.begin() + static_cast<std::ptrdiff_t>(std::min(index, variables.size())),
                         {name, std::move(*value)});
    }
    return was;
}

void Document::storyChanged(Story& story, int position)
{
    m_lastEdit = {&story, position};
    m_revision = NextRevision();
    changed();
}

void Document::bookmarkMoved(const std::shared_ptr<Bookmark>& bookmark)
{
    // A name that is taken keeps its bookmark, and one that goes removes the entry only if it is
    // its own, not a namesake's.
    if (bookmark->isPresent())
        m_bookmarks.emplace(bookmark->name, bookmark);
    else if (const auto found = m_bookmarks.find(bookmark->name);
             found != m_bookmarks.end() && found->second == bookmark)
        m_bookmarks.erase(found);
}

void Document::changed()
{
    if (m_changeHandler)
        m_changeHandler();
}

} // namespace Writer
