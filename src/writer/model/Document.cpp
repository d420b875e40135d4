#include "writer/model/Document.h"

namespace Writer {

using Word::StoryType;

std::uint64_t NextRevision()
{
    static std::uint64_t last = 0;
    return ++last;
}

Document::Document()
{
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
    UndoStack::Toggle toggle = [this, &style, definition = std::move(definition)]() mutable {
        m_styles.exchange(style, definition);
        m_revision = NextRevision();
        changed();
    };
    toggle();
    m_undoStack.record(std::move(toggle));
}

void Document::setSettings(Settings settings)
{
    if (settings == m_settings)
        return;
    m_settings = std::move(settings);
    changed();
}

void Document::setVariables(std::vector<Settings::Variable> variables)
{
    if (variables == m_settings.variables)
        return;
    std::swap(m_settings.variables, variables);
    changed();
    if (!m_undoStack.isRecording())
        return;
    // Those who read a variable once, as an add-in, know by the revision that it may hold another value.
    m_undoStack.record([this, other = std::move(variables)]() mutable {
        std::swap(m_settings.variables, other);
        m_revision = NextRevision();
        changed();
    });
}

void Document::storyChanged(Story& story, int position)
{
    m_lastEdit = {&story, position};
    m_revision = NextRevision();
    changed();
}

void Document::bookmarkMoved(const std::shared_ptr<Bookmark>& bookmark)
{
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
