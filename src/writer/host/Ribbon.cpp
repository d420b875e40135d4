/*
 * Turns an add-in's ribbon template into a tree of controls and passes questions about their state
 * on to the add-in. Ribbon::load reads the XML, keeps the tabs and the entries of the context
 * menu, hands the add-in an object for invalidating controls and then emits replaced. A
 * RibbonControl holds its attributes as text; a callback attribute holds the name of an add-in
 * function, which call looks up and runs. Answers aren't cached, so they can differ from one query
 * to the next.
 */
#include "writer/host/Ribbon.h"

#include "foundation/files/CFileUtils.h"
#include "foundation/text/QtText.h"
#include "wordapi/AddIn.h"
#include "wordapi/Ribbon.h"
#include "writer/docx/FileError.h"
#include "writer/docx/XmlTree.h"
#include "writer/host/AddInModule.h"

namespace Writer {

namespace {

using Kind = RibbonControl::Kind;

// Elements with other names become Kind::Other, and their children are still read.
constexpr std::pair<std::string_view, Kind> kKinds[] = {
    {"tab", Kind::Tab},
    {"group", Kind::Group},
    {"button", Kind::Button},
    {"checkBox", Kind::CheckBox},
    {"menu", Kind::Menu},
    {"dropDown", Kind::DropDown},
    {"separator", Kind::Separator},
};

class ControlObject : public CBaseObject<Office::IRibbonControl> {
public:
    ControlObject(std::string id, std::string tag, Word::DocumentPtr document)
        : m_id(std::move(id)), m_tag(std::move(tag)), m_document(std::move(document))
    {
    }

    std::wstring Id() override { return Common::UTF8ToWide(m_id); }
    Word::WindowPtr Context() override { return m_document ? m_document->ActiveWindow() : nullptr; }
    std::wstring Tag() override { return Common::UTF8ToWide(m_tag); }

private:
    std::string m_id;
    std::string m_tag;
    Word::DocumentPtr m_document;
};

// The add-in may keep it for longer than the ribbon lives.
class RibbonObject : public CBaseObject<Office::IRibbonUI> {
public:
    explicit RibbonObject(Ribbon* ribbon) : m_ribbon(ribbon) {}

    void InvalidateControl(std::wstring_view id) override
    {
        // The QPointer turns null once the ribbon is destroyed, so a late call does nothing.
        if (m_ribbon)
            emit m_ribbon->invalidated(ToQString(id));
    }

private:
    QPointer<Ribbon> m_ribbon;
};

const RibbonControl* findStyleList(const std::vector<RibbonControl>& controls)
{
    for (const RibbonControl& control : controls) {
        const bool isList =
            control.kind() == Kind::DropDown && control.id().endsWith(ToQString(Word::kStyleListSuffix));
        // Visibility is asked last, since it may run add-in code. A hidden tab, group or menu is
        // skipped with everything in it, so a list inside a hidden group isn't found.
        if ((!isList && control.children().empty()) || !control.isVisible())
            continue;
        if (const RibbonControl* found = isList ? &control : findStyleList(control.children()))
            return found;
    }
    return nullptr;
}

} // namespace

RibbonControl::RibbonControl(const XmlElement& element, std::shared_ptr<const AddInModule> addIn,
                             WordProcessor& processor)
    : m_kind(ValueNamed(kKinds, element.name).value_or(Kind::Other)),
      m_attributes(element.attributes),
      m_addIn(std::move(addIn)),
      m_processor(&processor)
{
    // The parameter addIn has been moved from by now, so the children must take their copy from
    // m_addIn.
    for (const XmlElement& child : element.children)
        m_children.emplace_back(child, m_addIn, processor);
}

bool RibbonControl::callsBack(std::string_view function) const
{
    // For the function Insert, an onAction of Insert matches, while a label of Insert doesn't.
    const auto namesIt = [&](const auto& attribute) {
        return attribute.second == function &&
               (attribute.first.starts_with("get") || attribute.first.starts_with("on"));
    };
    return std::ranges::any_of(m_attributes, namesIt) ||
           std::ranges::any_of(m_children,
                               [&](const RibbonControl& child) { return child.callsBack(function); });
}

std::string RibbonControl::attribute(std::string_view name) const
{
    const auto found =
        std::ranges::find_if(m_attributes, [&](const auto& attribute) { return attribute.first == name; });
    return found == m_attributes.end() ? "" : found->second;
}

// The argument types decide the signature the function is called with: the address of an int gives
// void(IRibbonControl*, int*), so the add-in's function must take just that. When the lookup gives
// null, nothing runs, and a value passed by pointer keeps what the caller put in it as the
// default.
template <class... Arguments>
void RibbonControl::call(std::string_view callback, Arguments... arguments) const
{
    if (auto* function = m_addIn->function<void(Office::IRibbonControl*, Arguments...)>(attribute(callback)))
        function(
            CreateInstance<ControlObject>(attribute("id"), attribute("tag"), m_processor->ActiveDocument())
                .get(),
            arguments...);
}

bool RibbonControl::ask(std::string_view callback, bool value) const
{
    call(callback, &value);
    return value;
}

int RibbonControl::ask(std::string_view callback, int value) const
{
    call(callback, &value);
    return value;
}

QString RibbonControl::text(std::string_view fixed, std::string_view callback) const
{
    // The fixed text is only a starting value, which the callback may overwrite.
    std::wstring text = wLocalString(attribute(fixed));
    call(callback, &text);
    return ToQString(text);
}

QStringList RibbonControl::items() const
{
    QStringList items;
    // The count is asked once, before the labels; without a callback it is 0 and the list stays
    // empty.
    for (int index = 0, count = ask("getItemCount", 0); index < count; ++index) {
        std::wstring label;
        call("getItemLabel", index, &label);
        items << ToQString(label);
    }
    return items;
}

void RibbonControl::press() const
{
    call("onAction");
}

void RibbonControl::selectItem(int index) const
{
    call("onAction", index);
}

void Ribbon::load(const CPath& file, std::shared_ptr<const AddInModule> addIn, WordProcessor& processor)
{
    const std::optional<std::string> text = CFileUtils::read(file);
    if (!text)
        ThrowFileError("IDS_HOST_NO_RIBBON", file.wide());
    // Reading and parsing come before any member changes, so an exception here leaves the ribbon
    // as it was.
    const XmlTree tree(*text, file.utf8());
    m_file = file.canonical();
    m_onLoad = tree.root().attribute("onLoad").value_or("");
    m_tabs.clear();
    m_contextMenu.clear();
    for (const XmlElement& element : tree.root().children) {
        const RibbonControl control(element, addIn, processor);
        // The context menu has no Kind of its own, so it is known by its element name, and only
        // its children are kept. Other elements directly under the root are dropped.
        if (control.kind() == Kind::Tab)
            m_tabs.push_back(control);
        else if (element.name == "contextMenu")
            std::ranges::copy(control.children(), std::back_inserter(m_contextMenu));
    }
    // The controls are in place before the add-in's code runs, and replaced is emitted after it
    // has returned.
    if (auto* onLoad = addIn->function<Office::OnLoad>(m_onLoad))
        onLoad(CreateInstance<RibbonObject>(this).get());
    emit replaced();
}

void Ribbon::unload(const CPath& file)
{
    if (file.canonical() != m_file)
        return;
    m_tabs.clear();
    m_contextMenu.clear();
    emit replaced();
}

bool Ribbon::callsBack(std::string_view function) const
{
    const auto names = [&](const RibbonControl& control) { return control.callsBack(function); };
    return function == m_onLoad || std::ranges::any_of(m_tabs, names) ||
           std::ranges::any_of(m_contextMenu, names);
}

// Returns a copy, which stays valid when a later load or unload clears the vectors.
std::optional<RibbonControl> Ribbon::styleList() const
{
    const RibbonControl* found = findStyleList(m_tabs);
    return found ? std::optional(*found) : std::nullopt;
}

} // namespace Writer
