#pragma once

#include "foundation/files/CPath.h"
#include "wordapi/CommandBars.h"

#include <QObject>

#include <memory>

namespace Writer {

struct XmlElement;

// A control of a menu or a toolbar, as an installed template describes it and the add-in has set it.
struct CommandBarItem {
    enum class Kind { Button, ComboBox, Popup, Separator };

    Kind kind = Kind::Button;
    std::wstring tag;
    std::wstring caption;
    std::string macro;
    bool enabled = true;
    bool down = false;
    std::vector<std::wstring> items;
    int listIndex = 0;
    std::vector<std::shared_ptr<CommandBarItem>> children;
};

struct CommandBar {
    bool isMenu = false;
    std::wstring caption;
    std::wstring tag;
    std::vector<std::shared_ptr<CommandBarItem>> controls;
};

// The menus and toolbars of the installed templates of the list of add-ins, which it keeps in the user's
// settings.
class CommandBarSet : public QObject, public CBaseObject<Office::CommandBars> {
    Q_OBJECT

public:
    CommandBarSet();

    const std::vector<CommandBar>& bars() const { return m_bars; }
    Word::AddInsPtr addIns();
    // Runs a control's macro, or hands a popup to the add-in before it opens.
    void choose(const CommandBarItem& item);
    void choose(CommandBarItem& comboBox, int index);
    void open(const std::shared_ptr<CommandBarItem>& popup);

    Office::CommandBarControlPtr FindControl(std::wstring_view tag) override;
    void
    SetPopupOpeningHandler(std::function<void(const Office::CommandBarControlPtr& popup)> handler) override
    {
        m_popupOpening = std::move(handler);
    }

signals:
    // The bars are new.
    void replaced();
    // A control has changed.
    void changed();
    void macroChosen(const std::string& macro);

private:
    friend class AddInObject;
    friend class AddInsObject;
    friend class ControlObject;

    void storeAddIns();
    // The bars of the installed templates, in the list's order.
    void reload();

    // Each template's path, and whether it is installed.
    std::vector<std::pair<std::wstring, bool>> m_addIns;
    std::vector<CommandBar> m_bars;
    std::function<void(const Office::CommandBarControlPtr&)> m_popupOpening;
};

} // namespace Writer
