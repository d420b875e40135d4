#pragma once

#include "desktop/shell/features/Feature.h"
#include "services/IUIServicesCallback.h"

#include <map>

// The Inkwell menu: what the user can ask of the add-in from here.
class InkwellCommands : public Feature {
public:
    void initialize() override;

    // The shortcuts that the commands have in the word processor, in the menu's order.
    void setKeyboardBindings(std::span<const Quillmark::KeyboardBinding, 5> bindings);

private:
    std::map<std::string_view, QString> m_shortcuts; // By command id.
};
