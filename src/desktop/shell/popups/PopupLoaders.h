#pragma once

#include "gateway/RefTypesMap.h"

#include <QPointer>

class ILibraryWindow;
class QComboBox;

// Fill combo boxes with the engine's lists, replacing their items. Each item carries its id, so read the
// choice with SelectedField or SelectedRefType, not by its title. The first item is selected
// unless one has the wanted id. Loading sends no signals.

// `firstTitle`, a string key, adds an item for Field::None before the fields.
void LoadSpecialFieldsIntoPopup(QComboBox& popup, std::string_view list, Field wanted = Field::None,
                                std::string_view firstTitle = {});
void LoadFieldsIntoPopup(QComboBox& popup, RefType type, Field wanted = Field::None,
                         std::string_view firstTitle = {});

void LoadSortFieldsIntoPopup(QComboBox& popup, Field wanted = Field::None);

// Every type, hidden ones too; with a map, those that it holds, under its names.
void LoadRefTypesIntoPopup(QComboBox& popup, RefType wanted = RefType::None,
                           const RefTypesMap* map = nullptr);
void LoadVisibleReferenceTypesIntoPopup(QComboBox& popup, RefType wanted = RefType::None);

// These items are known by their titles. When the engine has none, the old ones stay.
void LoadEncodingsIntoPopup(QComboBox& popup);
void LoadRecordSyntaxesIntoPopup(QComboBox& popup);

// The open libraries, the front one first, by their names without the extension. Answers them in the order
// of the items.
std::vector<QPointer<ILibraryWindow>> LoadDBListIntoPopup(QComboBox& popup);

// Keeps a pop-up of fields or reference types as narrow as their shipped names need, where a name that the
// user made long would take its window past the screen (KeepPopupNarrow). The loaders above do it.
void KeepNamesPopupNarrow(QComboBox& popup);

Field SelectedField(const QComboBox& popup);
RefType SelectedRefType(const QComboBox& popup);
void SelectField(QComboBox& popup, Field field);
void SelectRefType(QComboBox& popup, RefType type);
