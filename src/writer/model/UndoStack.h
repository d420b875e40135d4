#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace Writer {

// The changes made to a document, in named steps.
class UndoStack {
public:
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
    void record(Toggle toggle);
    // Makes the last two steps one, if they have the same name: for typing.
    void joinLastSteps();
    // Calls the toggle before and after the changes of the last step, whichever way the step is taken.
    void encloseLastStep(const Toggle& toggle);
    void clear();

    // Neither is possible while a step is open.
    bool canUndo() const { return m_depth == 0 && !m_done.empty(); }
    bool canRedo() const { return m_depth == 0 && !m_undone.empty(); }
    const std::wstring& undoName() const { return m_done.back().name; }
    const std::wstring& redoName() const { return m_undone.back().name; }
    void undo();
    void redo();

private:
    struct Entry {
        std::wstring name;
        std::vector<Toggle> toggles;
    };

    std::deque<Entry> m_done;
    std::vector<Entry> m_undone;
    Entry m_open;
    int m_depth = 0;
};

} // namespace Writer
