#pragma once

#include "writer/objects/WordProcessor.h"

namespace Writer {

class AddInModule;
struct XmlElement;

// A control of the add-in's ribbon template. Its state is asked of the add-in at every call. It stays usable
// when the ribbon is gone, since the add-in's code is never unloaded.
class RibbonControl {
public:
    enum class Kind { Tab, Group, Button, CheckBox, Menu, DropDown, Separator, Other };

    RibbonControl(const XmlElement& element, std::shared_ptr<const AddInModule> addIn,
                  WordProcessor& processor);

    Kind kind() const { return m_kind; }
    const std::vector<RibbonControl>& children() const { return m_children; }
    QString id() const { return QString::fromStdString(attribute("id")); }
    std::string image() const { return attribute("image"); }
    bool isLarge() const { return attribute("size") == "large"; }
    // Whether it, or a control in it, names that function as a callback.
    bool callsBack(std::string_view function) const;

    QString label() const { return text("label", "getLabel"); }
    QString screentip() const { return text("screentip", "getScreentip"); }
    bool isVisible() const { return ask("getVisible", true); }
    bool isEnabled() const { return ask("getEnabled", true); }
    bool isPressed() const { return ask("getPressed", false); }
    QStringList items() const;
    int selectedItem() const { return ask("getSelectedItemIndex", -1); }
    void press() const;
    void selectItem(int index) const;

private:
    std::string attribute(std::string_view name) const;
    QString text(std::string_view fixed, std::string_view callback) const;
    template <class... Arguments>
    void call(std::string_view callback, Arguments... arguments) const;
    bool ask(std::string_view callback, bool value) const;
    int ask(std::string_view callback, int value) const;

    Kind m_kind;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<RibbonControl> m_children;
    std::shared_ptr<const AddInModule> m_addIn;
    WordProcessor* m_processor;
};

// What the add-in adds to the windows: its tabs and its part of the context menu.
class Ribbon : public QObject {
    Q_OBJECT

public:
    // Throws when the template can't be read.
    void load(const CPath& file, std::shared_ptr<const AddInModule> addIn, WordProcessor& processor);
    void unload(const CPath& file);

    const std::vector<RibbonControl>& tabs() const { return m_tabs; }
    const std::vector<RibbonControl>& contextMenu() const { return m_contextMenu; }
    bool callsBack(std::string_view function) const;
    // The visible list of output styles.
    std::optional<RibbonControl> styleList() const;

signals:
    void replaced();
    // An empty id stands for every control.
    void invalidated(const QString& id);

private:
    CPath m_file;
    std::string m_onLoad;
    std::vector<RibbonControl> m_tabs;
    std::vector<RibbonControl> m_contextMenu;
};

} // namespace Writer
