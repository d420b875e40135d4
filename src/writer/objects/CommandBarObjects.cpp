/*
 * Keeps a stored list of add-in templates and builds menus and toolbars from the XML part inside
 * the installed ones. A change to the list goes through storeAddIns, which writes the settings and
 * then calls reload to build the bars anew and announce them with replaced(). The control objects
 * given to add-ins share their items with the bars, so setting a caption or a state acts on the
 * tree that the user interface reads. Choices travel the other way: choose() emits the macro's
 * name, and open() passes the popup to the handler.
 */
#include "writer/objects/CommandBarObjects.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "platform/Folders.h"
#include "writer/docx/Package.h"
#include "writer/objects/Failures.h"

#include <QSettings>

namespace Writer {

namespace {

using Kind = CommandBarItem::Kind;

constexpr std::string_view kCommandBarsPart = "customUI/commandBars.xml";

// Element names as the part spells them; itemOf turns a name that isn't here into a separator.
constexpr std::pair<std::string_view, Kind> kKinds[] = {
    {"button", Kind::Button},
    {"comboBox", Kind::ComboBox},
    {"popup", Kind::Popup},
    {"separator", Kind::Separator},
};

// Reading and writing both come through here, so they use the same file. The braces build the
// QSettings directly in the caller, as it can't be copied or moved.
QSettings storedAddIns()
{
    return {Platform::Folders::configuration() + "/qmwrite-addins.conf", QSettings::IniFormat};
}

// Captions go through wLocalString, whereas tags and macros are taken as written, so FindControl
// compares tags with the template's own text.
std::wstring textOf(const XmlElement& element, std::string_view attribute)
{
    return wLocalString(std::string(element.attribute(attribute).value_or("")));
}

std::shared_ptr<CommandBarItem> itemOf(const XmlElement& element)
{
    auto item = std::make_shared<CommandBarItem>();
    item->kind = ValueNamed(kKinds, element.name).value_or(Kind::Separator);
    item->tag = Common::UTF8ToWide(element.attribute("tag").value_or(""));
    item->caption = textOf(element, "caption");
    item->macro = element.attribute("macro").value_or("");
    for (const XmlElement& child : element.children)
        item->children.push_back(itemOf(child));
    return item;
}

std::vector<CommandBar> barsOf(const std::wstring& path)
{
    std::vector<CommandBar> bars;
    const Package package = Package::read(CPath(path));
    // A template without this part is no failure: it simply has no bars.
    if (!package.bytes(kCommandBarsPart))
        return bars;
    const XmlTree tree = package.parse(kCommandBarsPart);
    for (const XmlElement& element : tree.root().children) {
        // The reference stays valid while the controls are added, because bars grows only at the
        // next turn of the loop.
        CommandBar& bar =
            bars.emplace_back(CommandBar{.isMenu = element.name == "menu",
                                         .caption = textOf(element, "caption"),
                                         .tag = Common::UTF8ToWide(element.attribute("tag").value_or(""))});
        for (const XmlElement& child : element.children)
            bar.controls.push_back(itemOf(child));
    }
    return bars;
}

// Searches depth first: an item's children are searched before its next sibling, so the first
// match in the order of the XML wins.
std::shared_ptr<CommandBarItem> findIn(const std::vector<std::shared_ptr<CommandBarItem>>& items,
                                       std::wstring_view tag)
{
    for (const auto& item : items) {
        if (item->tag == tag)
            return item;
        if (auto found = findIn(item->children, tag))
            return found;
    }
    return nullptr;
}

} // namespace

// A menu of the menu bar is found as a popup.
class ControlObject : public CBaseObject<Office::CommandBarControl> {
public:
    // The item belongs to the bars' tree as well. After a reload this object still keeps its old
    // item alive, but the new bars no longer contain it, so the add-in has to find the control
    // again. The set is held by a plain pointer and must outlive the object.
    ControlObject(CommandBarSet* set, std::shared_ptr<CommandBarItem> item)
        : m_set(set), m_item(std::move(item))
    {
    }

    Office::ControlType Type() override
    {
        switch (m_item->kind) {
        case Kind::ComboBox: return Office::ControlType::ComboBox;
        case Kind::Popup: return Office::ControlType::Popup;
        default: return Office::ControlType::Button;
        }
    }
    std::wstring Tag() override { return m_item->tag; }
    std::wstring Caption() override { return m_item->caption; }
    void SetCaption(std::wstring_view caption) override { change(m_item->caption, std::wstring(caption)); }
    bool Enabled() override { return m_item->enabled; }
    void SetEnabled(bool enabled) override { change(m_item->enabled, enabled); }
    bool State() override { return m_item->down; }
    void SetState(bool down) override { change(m_item->down, down); }
    std::vector<Office::CommandBarControlPtr> Controls() override
    {
        std::vector<Office::CommandBarControlPtr> controls;
        for (const auto& child : m_item->children) {
            // Separators aren't offered as controls; Type() would report them as buttons.
            if (child->kind != Kind::Separator)
                controls.emplace_back(new ControlObject(m_set, child));
        }
        return controls;
    }

    void Clear() override
    {
        comboBox().items.clear();
        change(m_item->listIndex, 0);
    }
    void AddItem(std::wstring_view text) override
    {
        comboBox().items.emplace_back(text);
        m_set->changed();
    }
    int ListCount() override { return static_cast<int>(comboBox().items.size()); }
    int ListIndex() override { return comboBox().listIndex; }
    void SetListIndex(int index) override
    {
        // The index counts from 1, and 0 stands for no choice: with three items, 0 to 3 are
        // accepted and 4 throws.
        if (index < 0 || index > ListCount())
            ThrowInvalidArgument();
        change(m_item->listIndex, index);
    }
    std::wstring Text() override
    {
        const int index = ListIndex();
        // Index 2 is the second text, items[1].
        return index == 0 ? std::wstring() : m_item->items[index - 1];
    }

private:
    // Guards the list methods: a control of another kind throws here before its items or index are
    // touched.
    CommandBarItem& comboBox()
    {
        if (m_item->kind != Kind::ComboBox)
            ThrowInvalidArgument();
        return *m_item;
    }
    template <class T>
    void change(T& field, T value)
    {
        if (std::exchange(field, std::move(value)) != field)
            emit m_set->changed();
    }

    CommandBarSet* m_set;
    std::shared_ptr<CommandBarItem> m_item;
};

class AddInObject : public CBaseObject<Word::AddIn> {
public:
    AddInObject(CommandBarSet* set, std::wstring path) : m_set(set), m_path(std::move(path)) {}

    std::wstring FullName() override { return m_path; }
    bool Installed() override { return entry().second; }
    void SetInstalled(bool installed) override
    {
        // A new value is stored, and storeAddIns reloads by itself. Setting true again only
        // reloads, and setting false again does nothing.
        if (std::exchange(entry().second, installed) != installed)
            m_set->storeAddIns();
        else if (installed) // Read again, as it may have been copied anew.
            m_set->reload();
    }
    void Delete() override
    {
        std::erase_if(m_set->m_addIns, [&](const auto& added) { return added.first == m_path; });
        m_set->storeAddIns();
    }

private:
    // Looks the path up at each call, since adding or erasing entries moves the others in the
    // vector. An add-in that was taken off the list throws.
    std::pair<std::wstring, bool>& entry()
    {
        const auto found = std::ranges::find(m_set->m_addIns, m_path, &std::pair<std::wstring, bool>::first);
        if (found == m_set->m_addIns.end())
            ThrowDeleted();
        return *found;
    }

    CommandBarSet* m_set;
    std::wstring m_path;
};

class AddInsObject : public CBaseObject<Word::AddIns> {
public:
    explicit AddInsObject(CommandBarSet* set) : m_set(set) {}

    int Count() override { return static_cast<int>(m_set->m_addIns.size()); }
    Word::AddInPtr Item(int index) override
    {
        if (index < 1 || index > Count())
            ThrowNoSuchMember();
        return new AddInObject(m_set, m_set->m_addIns[index - 1].first);
    }
    Word::AddInPtr Item(std::wstring_view fullName) override
    {
        // Unlike the lookup by index, an unknown path gives null instead of throwing; Add relies
        // on this to see whether the path is new.
        const auto found =
            std::ranges::find(m_set->m_addIns, fullName, &std::pair<std::wstring, bool>::first);
        return found == m_set->m_addIns.end() ? nullptr : new AddInObject(m_set, found->first);
    }
    Word::AddInPtr Add(std::wstring_view path, bool install) override
    {
        // A path already on the list keeps its installed state, whatever `install` says.
        if (!Item(path)) {
            m_set->m_addIns.emplace_back(path, install);
            m_set->storeAddIns();
        }
        return Item(path);
    }

private:
    CommandBarSet* m_set;
};

CommandBarSet::CommandBarSet()
{
    QSettings stored = storedAddIns();
    for (int index = 0, count = stored.beginReadArray("addIns"); index < count; ++index) {
        stored.setArrayIndex(index);
        m_addIns.emplace_back(stored.value("path").toString().toStdWString(),
                              stored.value("installed").toBool());
    }
    stored.endArray();
    // Nothing can be connected to replaced() during construction, so the owner has to read bars()
    // once itself.
    reload();
}

Word::AddInsPtr CommandBarSet::addIns()
{
    return new AddInsObject(this);
}

void CommandBarSet::storeAddIns()
{
    QSettings stored = storedAddIns();
    // The size is written along with the entries, so that after a removal the constructor stops at
    // the new end of the list and doesn't read older entries beyond it.
    stored.beginWriteArray("addIns", static_cast<int>(m_addIns.size()));
    for (int index = 0; index < static_cast<int>(m_addIns.size()); ++index) {
        stored.setArrayIndex(index);
        stored.setValue("path", ToQString(m_addIns[index].first));
        stored.setValue("installed", m_addIns[index].second);
    }
    stored.endArray();
    reload();
}

void CommandBarSet::reload()
{
    // The items are built afresh from the templates, so captions, states and list entries set by
    // an add-in are gone afterwards.
    m_bars.clear();
    for (const auto& [path, installed] : m_addIns) {
        if (!installed)
            continue;
        // A template that can't be read adds nothing.
        try {
            // barsOf finishes before a bar is moved, so a template that fails halfway leaves none
            // of its bars, and the loop goes on with the next one.
            std::ranges::move(barsOf(path), std::back_inserter(m_bars));
        } catch (const std::exception& failure) {
            qWarning("The template %s can't be read: %s", qUtf8Printable(ToQString(path)), failure.what());
        }
    }
    emit replaced();
}

void CommandBarSet::choose(const CommandBarItem& item)
{
    if (item.enabled && !item.macro.empty())
        emit macroChosen(item.macro);
}

void CommandBarSet::choose(CommandBarItem& comboBox, int index)
{
    // The index is set first, so the macro finds the new choice in ListIndex(). It is kept even if
    // the control is disabled or has no macro, and it must count from 1 as there, because it isn't
    // checked here.
    comboBox.listIndex = index;
    choose(std::as_const(comboBox));
}

void CommandBarSet::open(const std::shared_ptr<CommandBarItem>& popup)
{
    if (m_popupOpening)
        m_popupOpening(new ControlObject(this, popup));
}

Office::CommandBarControlPtr CommandBarSet::FindControl(std::wstring_view tag)
{
    for (const CommandBar& bar : m_bars) {
        // A bar's own tag is compared before those of its controls, and the bars go in the order
        // of the add-in list.
        if (bar.tag == tag) {
            // A bar has no item of its own, so one is made for it. Its children are the bar's own
            // controls, while its tag and caption are copies.
            auto menu = std::make_shared<CommandBarItem>(CommandBarItem{
                .kind = Kind::Popup, .tag = bar.tag, .caption = bar.caption, .children = bar.controls});
            return new ControlObject(this, menu);
        }
        if (auto found = findIn(bar.controls, tag))
            return new ControlObject(this, found);
    }
    return nullptr;
}

} // namespace Writer
