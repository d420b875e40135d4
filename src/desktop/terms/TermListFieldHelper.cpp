#include "desktop/terms/TermListFieldHelper.h"

#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/editing/ITermSource.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/terms/QMLinkFieldsWithTermListsController.h"
#include "desktop/terms/QMTermListDialogController.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "services/ITermLists.h"

#include <QApplication>

namespace {

using Quillmark::ITermLists;

// The position among the first lists of the one linked to the focused field.
std::optional<int> linkedIndex(const ITermLists& lists)
{
    const ITermSource* source = TermListFieldHelper::focusedSource();
    const auto linked = source ? lists.GetListForField(source->FieldIDForSelectedRow()) : nullptr;
    if (!linked)
        return std::nullopt;
    const std::string name = linked->GetName();
    for (int i = 0; i < std::min(lists.GetListCount(), ITermLists::kMaxLists); ++i) {
        if (const auto list = lists.GetListAt(i); list && list->GetName() == name)
            return i;
    }
    return std::nullopt;
}

} // namespace

ITermSource* TermListFieldHelper::focusedSource()
{
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto* source = dynamic_cast<ITermSource*>(widget))
            return source;
    }
    return nullptr;
}

ILibraryWindow* TermListFieldHelper::sourceLibrary()
{
    const ITermSource* source = focusedSource();
    // A reference window serves its library also while the keyboard is on its type or its PDF.
    if (QWidget* window = QApplication::activeWindow(); !source && window) {
        const auto widgets = window->findChildren<QWidget*>();
        const auto found = std::ranges::find_if(
            widgets, [](QWidget* widget) { return dynamic_cast<ITermSource*>(widget) != nullptr; });
        source = found == widgets.end() ? nullptr : dynamic_cast<ITermSource*>(*found);
    }
    const auto database = source ? source->termDatabase() : nullptr;
    return database ? QMDocumentController::shared().documentForDatabase(database->GetKey()) : nullptr;
}

std::vector<MenuEntry> TermListFieldHelper::termListEntries() const
{
    CBasePtr<ITermLists> lists;
    RunReportingFailures([&] { lists = GetTermLists(m_library.getUserDatabase().get()); });
    const int count = lists ? std::min(lists->GetListCount(), ITermLists::kMaxLists) : 0;
    if (count == 0)
        return {{.title = qLocalString("No Term Lists Available"), .enabled = false}};
    const std::optional<int> linked = linkedIndex(*lists);
    std::vector<MenuEntry> entries;
    for (int i = 0; i < count; ++i) {
        // An entry stands at its list's index, also when the list can't be read.
        const auto list = lists->GetListAt(i);
        entries.push_back({.title = qLocalString("%1 Term List", list ? list->GetName() : std::string()),
                           .run = [library = &m_library,
                                   i] { TermListFieldHelper(*library).OnToolsTermslistsSubmenuAction(i); },
                           .checked = linked == i});
    }
    return entries;
}

int TermListFieldHelper::indexTermsMenuBasedUponField() const
{
    CBasePtr<ITermLists> lists;
    RunReportingFailures([&] { lists = GetTermLists(m_library.getUserDatabase().get()); });
    return lists ? linkedIndex(*lists).value_or(0) : 0;
}

void TermListFieldHelper::OnToolsTermslistsSubmenuAction(int index) const
{
    openTermLists(index, QMTermListDialogController::TermsTab);
}

void TermListFieldHelper::OnToolsDefineTermlists() const
{
    openTermLists(0, QMTermListDialogController::ListsTab);
}

void TermListFieldHelper::OnToolsLinkTermLists() const
{
    QMLinkFieldsWithTermListsController dialog(&m_library, QApplication::activeWindow());
    dialog.exec();
}

void TermListFieldHelper::openTermLists(int index, int tab) const
{
    ITermSource* source = focusedSource();
    QMTermListDialogController dialog(QApplication::activeWindow());
    dialog.loadPopups();
    dialog.initDialog(index, source, static_cast<QMTermListDialogController::Tab>(tab), &m_library);
    dialog.exec();
}
