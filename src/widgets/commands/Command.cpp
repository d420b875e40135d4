/*
 * Keeps one map from id to command, through which commands are added, looked up and listed.
 */
#include "widgets/commands/Command.h"

#include "widgets/commands/EditCommands.h"

#include <map>

namespace CommandRegistry {
namespace {

std::map<std::string_view, const Command*>& commandsById()
{
    // Filled at the first call of any function here, so the edit commands are in before anything
    // is added; emplace then drops a later command with one of their ids.
    static std::map<std::string_view, const Command*> commands = [] {
        std::map<std::string_view, const Command*> standard;
        for (const Command* command : kEditCommands)
            standard.emplace(command->id, command);
        return standard;
    }();
    return commands;
}

} // namespace

void add(std::initializer_list<const Command*> commands)
{
    for (const Command* command : commands)
        commandsById().emplace(command->id, command);
}

const Command* find(std::string_view id)
{
    const auto found = commandsById().find(id);
    return found == commandsById().end() ? nullptr : found->second;
}

// In the order of the ids, since the map sorts by them.
std::vector<const Command*> all()
{
    std::vector<const Command*> commands;
    for (const auto& [id, command] : commandsById())
        commands.push_back(command);
    return commands;
}

} // namespace CommandRegistry
