#pragma once

#include "desktop/preferences/PreferencePage.h"
#include "gateway/RefTypesMap.h"

class QComboBox;
class RefTypeEditorController;

// The type of new references, and the names of the types and their fields, which are kept in the engine.
class ReferenceTypesPage : public PreferencePage {
    Q_OBJECT

public:
    static constexpr RefType kDefaultType = RefType::JournalArticle;

    ReferenceTypesPage();

    void load() override;
    void setDefaults() override;
    bool save() override;

    QComboBox& typePopup() const { return *m_types; }
    const RefTypesMap& map() const { return m_map; }
    // The editor, made for `edit` to work before it runs; OK takes its edits.
    void showRefEditor(const std::function<void(RefTypeEditorController&)>& edit = {});
    void exportTable();
    void importTable();

private:
    void updateRefTypesPrefsPanel();

    RefTypesMap m_map;
    std::vector<Field> m_fields;
    RefType m_defaultType = kDefaultType;
    QComboBox* m_types;
};
