/*
 * Fills combo boxes with fields, reference types, titles and open libraries. The public loaders
 * choose the source and hand it to loadFields or loadTypes, which store each id as item data, or
 * to loadTitles, which stores none. SelectedField and SelectedRefType read the id back, and
 * selectId finds the item that has it.
 */
#include "desktop/shell/popups/PopupLoaders.h"

#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/FieldNames.h"
#include "services/IConnectionService.h"
#include "widgets/forms/NarrowPopup.h"

#include <QComboBox>
#include <QFileInfo>

using Quillmark::FieldLabel;
using Quillmark::ReferenceType;

namespace {

// Room for the longest name shipped, of a field or a reference type, but not for a longer one that the user
// gave it.
constexpr int kMostLetters = 40;

// An id that no item carries makes findData answer -1, which is raised to 0, the first item.
void selectId(QComboBox& popup, int id)
{
    popup.setCurrentIndex(std::max(popup.findData(id), 0));
}

void loadFields(QComboBox& popup, std::span<const FieldLabel> fields, Field wanted,
                std::string_view firstTitle)
{
    // Stays in force until the function returns, so clearing, filling and the selection at the end
    // are all silent.
    const QSignalBlocker quiet(popup);
    popup.clear();
    if (!firstTitle.empty())
        popup.addItem(qLocalString(firstTitle), static_cast<int>(Field::None));
    for (const auto& [field, label] : fields)
        popup.addItem(ToQString(label), static_cast<int>(field));
    KeepNamesPopupNarrow(popup);
    SelectField(popup, wanted);
}

// `titleOf` answers nothing for a type that is left out.
void loadTypes(QComboBox& popup, RefType wanted, const std::function<QString(const ReferenceType&)>& titleOf)
{
    // Without the service the box keeps its items and its selection.
    const auto service = GetRefTypeService();
    if (!service)
        return;
    const QSignalBlocker quiet(popup);
    popup.clear();
    for (const ReferenceType& type : service->GetReferenceTypes()) {
        if (const QString title = titleOf(type); !title.isEmpty())
            popup.addItem(title, static_cast<int>(type.id));
    }
    KeepNamesPopupNarrow(popup);
    SelectRefType(popup, wanted);
}

void loadTitles(QComboBox& popup, const std::vector<std::string>& titles)
{
    // Checked before clearing, so that an empty list doesn't wipe out the old items.
    if (titles.empty())
        return;
    const QSignalBlocker quiet(popup);
    popup.clear();
    for (const std::string& title : titles)
        popup.addItem(ToQString(title));
}

} // namespace

// The answer runs parallel to the items, so the box's current index picks the library. A pointer
// turns null when its window is destroyed while the entry keeps its place, so the indexes still
// match; check it before use.
std::vector<QPointer<ILibraryWindow>> LoadDBListIntoPopup(QComboBox& popup)
{
    const QSignalBlocker quiet(popup);
    popup.clear();
    std::vector<QPointer<ILibraryWindow>> libraries;
    for (ILibraryWindow* library : QMDocumentController::shared().libraryDocuments()) {
        libraries.emplace_back(library);
        // Only the last extension goes: "a.b.c" is shown as "a.b".
        popup.addItem(QFileInfo(library->displayName()).completeBaseName());
    }
    return libraries;
}

void KeepNamesPopupNarrow(QComboBox& popup)
{
    KeepPopupNarrow(popup, kMostLetters);
}

void LoadSpecialFieldsIntoPopup(QComboBox& popup, std::string_view list, Field wanted,
                                std::string_view firstTitle)
{
    loadFields(popup, GetFieldList(list), wanted, firstTitle);
}

void LoadFieldsIntoPopup(QComboBox& popup, RefType type, Field wanted, std::string_view firstTitle)
{
    const auto service = GetRefTypeService();
    // An unknown type or an absent service gives no fields: the box is still cleared and holds at
    // most the item for `firstTitle`.
    const ReferenceType* found = service ? service->GetReferenceType(type) : nullptr;
    loadFields(popup, found ? found->fields : std::span<const FieldLabel>(), wanted, firstTitle);
}

void LoadSortFieldsIntoPopup(QComboBox& popup, Field wanted)
{
    // "None" is the title of the added Field::None item, which lets the user leave a sort level
    // unused.
    LoadSpecialFieldsIntoPopup(popup, "Sort", wanted, "None");
}

void LoadRefTypesIntoPopup(QComboBox& popup, RefType wanted, const RefTypesMap* map)
{
    // An empty map leaves the box as it was, whereas a null one stands for all types.
    if (map && map->empty())
        return;
    // A type that the map lacks gets an empty title, by which loadTypes leaves it out. The order
    // remains the service's, not the map's.
    loadTypes(popup, wanted, [map](const ReferenceType& type) {
        return !map                     ? ToQString(type.name)
               : map->contains(type.id) ? ToQString(map->at(type.id).name)
                                        : QString();
    });
}

void LoadVisibleReferenceTypesIntoPopup(QComboBox& popup, RefType wanted)
{
    // When `wanted` is itself hidden it has no item here, and the first visible type is selected
    // instead.
    loadTypes(popup, wanted,
              [](const ReferenceType& type) { return type.isHidden() ? QString() : ToQString(type.name); });
}

void LoadEncodingsIntoPopup(QComboBox& popup)
{
    if (const auto service = GetConnectionService())
        loadTitles(popup, service->GetEncodings());
}

void LoadRecordSyntaxesIntoPopup(QComboBox& popup)
{
    if (const auto service = GetConnectionService())
        loadTitles(popup, service->GetRecordSyntaxes());
}

// With no current item the data is invalid and the id reads as 0.
Field SelectedField(const QComboBox& popup)
{
    return static_cast<Field>(popup.currentData().toInt());
}

RefType SelectedRefType(const QComboBox& popup)
{
    return static_cast<RefType>(popup.currentData().toInt());
}

// Blocks no signals itself: outside the loaders, a change of index is signalled to the box's
// listeners.
void SelectField(QComboBox& popup, Field field)
{
    selectId(popup, static_cast<int>(field));
}

void SelectRefType(QComboBox& popup, RefType type)
{
    selectId(popup, static_cast<int>(type));
}
