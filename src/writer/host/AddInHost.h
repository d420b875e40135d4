#pragma once

#include "wordapi/AddIn.h"
#include "writer/host/Ribbon.h"

#include <map>

namespace Writer {

// Runs the add-in, for as long as it lives. There is one at a time: the functions that the host exports
// go to it.
class AddInHost {
public:
    explicit AddInHost(WordProcessor& processor);
    ~AddInHost();
    AddInHost(const AddInHost&) = delete;
    AddInHost& operator=(const AddInHost&) = delete;

    // Where the add-in's build for this host is, if one is in its startup folders.
    CPath installedAddIn() const;
    // A file that doesn't exist is no failure; one that can't be loaded throws.
    void start(const CPath& file);
    void stop();

    WordProcessor& processor() const { return m_processor; }
    Ribbon& ribbon() { return m_ribbon; }
    bool hasPendingWork() const;
    bool isRunning() const { return m_running; }

    bool hasMacro(const std::string& name) const;
    // What the add-in registered, by name, with what each does; a host with a ribbon has none.
    const std::map<std::string, std::string>& macros() const { return m_macros; }
    // These throw when there is no such command or style.
    void runMacro(const std::string& name);
    void chooseStyle(const QString& name);

    short dispatch(int command, const char* argument);

private:
    bool hasRibbon() const { return m_processor.majorVersion() > Word::kNewestHostWithoutRibbon; }
    short registerMacro(std::string_view registration);
    void chooseToolbarStyle(const QString& name);

    WordProcessor& m_processor;
    std::shared_ptr<const AddInModule> m_addIn;
    Ribbon m_ribbon;
    std::map<std::string, std::string> m_macros;
    bool m_running = false;
};

} // namespace Writer
