#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Writer {

// The changes made to a document, in named steps.
class UndoStack {
public:
    UndoStack();

    // Takes a change back, and makes it again when it is called the next time.
    using Toggle = std::function<void()>;

    // What is recorded while one of these lives is one step. They nest; the outermost gives the name.
    class Step {
    public:
        Step(UndoStack& stack, std::wstring name) : m_stack(stack) { stack.begin(std::move(name)); }
        ~Step() { m_stack.end(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        UndoStack& m_stack;
    };

    void begin(std::wstring name);
    void end();
    // Whether a step is open, which what is recorded now joins.
    bool isRecording() const { return m_depth > 0; }
    // `bytes` is about what the toggle holds in memory, which bounds the steps kept beside their number.
    void record(Toggle toggle, std::size_t bytes = sizeof(Toggle));
    // The toggle recorded last in the open step, which a change recorded after it may join, saying what it
    // adds to its size; null when the step has none.
    Toggle* lastRecorded()
    {
        return m_depth > 0 && !m_open.toggles.empty() ? &m_open.toggles.back() : nullptr;
    }
    void lastRecordedGrew(std::ptrdiff_t bytes)
    {
        m_open.bytes = bytes < 0 ? m_open.bytes - std::min(m_open.bytes, static_cast<std::size_t>(-bytes))
                                 : m_open.bytes + static_cast<std::size_t>(bytes);
    }
    // Makes the last two steps one, if they have the same name: for typing.
    void joinLastSteps();
    void clear();

    // Neither is possible while a step is open.
    bool canUndo() const { return m_depth == 0 && !m_done.empty(); }
    bool canRedo() const { return m_depth == 0 && !m_undone.empty(); }
    const std::wstring& undoName() const { return m_done.back().name; }
    const std::wstring& redoName() const { return m_undone.back().name; }
    void undo();
    void redo();

    // Tells apart the states that the steps lead to: undoing or redoing back to a position gives back what
    // the document held there. None in the middle of a step that has recorded changes.
    using Position = std::optional<std::uint64_t>;
    Position position() const;
    // Whether undoing or redoing can still lead to the position: not once its step has been dropped or
    // discarded by a new one after an undo.
    bool leadsTo(std::uint64_t position) const;

private:
    struct Entry {
        std::wstring name;
        std::vector<Toggle> toggles;
        std::uint64_t position = 0; // That of the state after it.
        std::size_t bytes = 0;
    };

    void dropOldest();

    std::deque<Entry> m_done;
    std::vector<Entry> m_undone;
    Entry m_open;
    int m_depth = 0;
    std::size_t m_bytes = 0; // Of the steps done and undone.
    std::uint64_t m_start;   // The position before the first step.
};

} // namespace Writer
