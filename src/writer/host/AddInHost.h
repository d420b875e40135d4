#pragma once

#include "writer/host/Ribbon.h"

namespace Writer {

// Runs the add-in, for as long as it lives. There is one at a time: the functions that the host exports
// go to it.
class AddInHost {
public:
    explicit AddInHost(WordProcessor& processor);
    ~AddInHost();
    AddInHost(const AddInHost&) = delete;
    AddInHost& operator=(const AddInHost&) = delete;

    // Where the add-in is, if it is installed.
    static CPath installedAddIn();
    // A file that doesn't exist is no failure; one that can't be loaded throws.
    void start(const CPath& file);
    void stop();

    WordProcessor& processor() const { return m_processor; }
    Ribbon& ribbon() { return m_ribbon; }
    bool hasPendingWork() const;

    bool hasMacro(const std::string& name) const;
    // These throw when there is no such command or style.
    void runMacro(const std::string& name);
    void chooseStyle(const QString& name);

    short dispatch(int command, const char* argument);

private:
    WordProcessor& m_processor;
    std::shared_ptr<const AddInModule> m_addIn;
    Ribbon m_ribbon;
    bool m_running = false;
};

} // namespace Writer
