#pragma once

#include "writer/model/Story.h"
#include "writer/model/StyleSheet.h"
#include "writer/model/UndoStack.h"

#include <map>
#include <optional>

namespace Writer {

// A number that has not been given out before.
std::uint64_t NextRevision();

// What is saved with a document beside its text. Its variables are undone with the step that changed them.
struct Settings {
    struct Variable {
        std::wstring name;
        std::wstring value;
        bool operator==(const Variable&) const = default;
    };

    std::vector<Variable> variables;
    bool trackRevisions = false;

    bool operator==(const Settings&) const = default;
};

// What the file says about a document, which we show or answer but don't change.
struct Facts {
    std::wstring attachedTemplate;
    Word::ProtectionType protection = Word::ProtectionType::None;
    bool isMaster = false;
    bool hasTrackedChanges = false;
    float textWidth = 451; // Between the margins.
    SharedBytes lastSection;
};

// The content of a document: its stories, styles and settings. It knows neither file nor window.
class Document {
public:
    struct Place {
        Story* story = nullptr;
        int position = 0;
    };

    Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    Facts facts;

    Story& mainText() const { return *m_stories.front(); }
    // Footnotes or closing notes; empty when there are none.
    Story& notes(Word::StoryType type) const;
    // A story lives as long as the document.
    Story& addStory(Word::StoryType type, Story* host = nullptr);
    // The first present story of a type, or the next after `previous`; null when there is none.
    Story* findStory(Word::StoryType type, const Story* previous = nullptr) const;

    StyleSheet& styles() { return m_styles; }
    const StyleSheet& styles() const { return m_styles; }
    void changeStyle(const Style& style, Style definition);

    const Settings& settings() const { return m_settings; }
    // Of a file read, and for what undo leaves alone.
    void setSettings(Settings settings);
    // Gives the variable the value, adding it at the end if there is none, or deletes it for none: part of
    // the open step, if there is one; else of none.
    void setVariable(const std::wstring& name, std::optional<std::wstring> value);

    // Those that are present.
    const std::map<std::wstring, std::shared_ptr<Bookmark>, std::less<>>& bookmarks() const
    {
        return m_bookmarks;
    }
    // For bookmarks and notes. No id up to `used` is given out.
    std::string newId() { return std::to_string(++m_lastId); }
    void reserveIds(std::int64_t used) { m_lastId = std::max(m_lastId, used); }

    UndoStack& undoStack() { return m_undoStack; }
    // Changes with any story or style, and with an undo or a redo of variables.
    std::uint64_t revision() const { return m_revision; }
    // The end of the text that changed last.
    Place lastEdit() const { return m_lastEdit; }
    // Called in the middle of every change, so it must not look at the document.
    void setChangeHandler(std::function<void()> handler) { m_changeHandler = std::move(handler); }

private:
    friend Story;
    void storyChanged(Story& story, int position);
    void bookmarkMoved(const std::shared_ptr<Bookmark>& bookmark);
    void changed();
    std::optional<std::wstring> putVariable(const std::wstring& name, std::optional<std::wstring> value,
                                            std::size_t index);

    std::vector<std::unique_ptr<Story>> m_stories;
    StyleSheet m_styles;
    Settings m_settings;
    std::map<std::wstring, std::shared_ptr<Bookmark>, std::less<>> m_bookmarks;
    UndoStack m_undoStack;
    std::int64_t m_lastId = 0;
    std::uint64_t m_revision = NextRevision();
    Place m_lastEdit;
    std::function<void()> m_changeHandler;
};

} // namespace Writer
