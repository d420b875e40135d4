/*
 * Edits a working copy of the reference types and of the default type for new references. Both
 * load and setDefaults fill m_map, m_fields and m_defaultType, then rebuild the popup from them.
 * An accepted editor or a successful import replaces parts of that copy and ends in
 * updateRefTypesPrefsPanel, which refreshes the popup and announces the edit. Nothing is stored
 * for the application until save, while an export writes the working copy as it stands, edits not
 * yet saved included.
 */
#include "desktop/preferences/pages/ReferenceTypesPage.h"

#include "desktop/preferences/reftypes/RefTypeEditorController.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"
#include "platform/settings/PreferenceDomain.h"
#include "widgets/forms/ActionRerouter.h"
#include "widgets/forms/WrappingRow.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>

namespace {

constexpr const char* kDefaultTypeKey = "DefRefType";

const std::vector<FilePanel::Type> kTableTypes = {{L"XML", {L"xml"}}};

} // namespace

ReferenceTypesPage::ReferenceTypesPage() : m_types(new QComboBox)
{
    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addRow(qLocalString("IDS_PREFS_DEFAULT_TYPE"), m_types);
    auto* modify = new QPushButton(qLocalString("IDS_PREFS_MODIFY_TYPES"));
    auto* exporting = new QPushButton(qLocalString("IDS_PREFS_EXPORT_TYPES"));
    auto* importing = new QPushButton(qLocalString("IDS_PREFS_IMPORT_TYPES"));
    // What they change is told; a cancelled editor, a failed import and any export change nothing.
    for (QPushButton* button : {modify, exporting, importing})
        ActionRerouter::ignore(*button);
    auto* buttons = new WrappingRow;
    buttons->addWidget(modify);
    buttons->addWidget(exporting);
    buttons->addWidget(importing);
    buttons->addStretch();
    column().addLayout(form);
    column().addLayout(buttons);
    column().addStretch();
    // The activated signal comes only from a choice by the user, so refilling the popup in code
    // does not overwrite m_defaultType.
    connect(m_types, &QComboBox::activated, this, [this] { m_defaultType = SelectedRefType(*m_types); });
    // A lambda, since showRefEditor's default argument would not apply through a member pointer.
    connect(modify, &QPushButton::clicked, this, [this] { showRefEditor(); });
    connect(exporting, &QPushButton::clicked, this, &ReferenceTypesPage::exportTable);
    connect(importing, &QPushButton::clicked, this, &ReferenceTypesPage::importTable);
}

void ReferenceTypesPage::load()
{
    // The stored number is cast unchecked. The test against the map below is what replaces a type
    // that the map lacks with kDefaultType before the popup is filled.
    m_defaultType = static_cast<RefType>(PreferenceDomain::application().integer(kDefaultTypeKey));
    RunReportingFailures([this] {
        m_map.clear();
        LoadRefTypesMap(m_map, m_fields);
    });
    if (!m_map.contains(m_defaultType)) // As new references have it.
        m_defaultType = kDefaultType;
    LoadRefTypesIntoPopup(*m_types, m_defaultType, &m_map);
}

void ReferenceTypesPage::setDefaults()
{
    m_defaultType = kDefaultType;
    RunReportingFailures([this] { LoadRefTypesMapWithDefaults(m_map, m_fields); });
    LoadRefTypesIntoPopup(*m_types, m_defaultType, &m_map);
}

bool ReferenceTypesPage::save()
{
    // The table goes first, and the default type is stored only when that worked, so a failed save
    // leaves the stored default as it was.
    const bool saved = RunReportingFailures([this] { SaveRefTypesMap(m_map); });
    if (saved)
        PreferenceDomain::application().setValue(kDefaultTypeKey,
                                                 static_cast<int>(SelectedRefType(*m_types)));
    return saved;
}

void ReferenceTypesPage::showRefEditor(const std::function<void(RefTypeEditorController&)>& edit)
{
    RefTypeEditorController editor(m_map, m_fields, m_defaultType, this);
    // The default argument is an empty function, and calling one would throw.
    if (edit)
        edit(editor);
    if (editor.exec() != QDialog::Accepted)
        return;
    // Taken only after OK, so a cancelled editor leaves these members unassigned and emits
    // nothing.
    m_map = editor.editedMap();
    m_defaultType = editor.currentType();
    updateRefTypesPrefsPanel();
}

void ReferenceTypesPage::exportTable()
{
    if (const auto chosen = PresentFilePanel({.kind = FilePanel::Kind::Save,
                                              .title = wLocalString("Export Reference Types"),
                                              .purpose = "ReferenceTypes",
                                              .name = L"Reference Types.xml",
                                              .types = kTableTypes}))
        RunReportingFailures([&] { SaveRefTypesMap(m_map, chosen.path()); });
}

void ReferenceTypesPage::importTable()
{
    if (const auto chosen = PresentFilePanel({.kind = FilePanel::Kind::Open,
                                              .title = wLocalString("Import Reference Types"),
                                              .purpose = "ReferenceTypes",
                                              .types = kTableTypes})) {
        // Read into locals first: a file that fails halfway leaves the page's map and fields as
        // they were, and the two are replaced together.
        RefTypesMap imported;
        std::vector<Field> fields;
        if (RunReportingFailures([&] { LoadRefTypesMapFromFile(imported, fields, chosen.path()); })) {
            m_map = std::move(imported);
            m_fields = std::move(fields);
            updateRefTypesPrefsPanel();
        }
    }
}

// The buttons are ignored by ActionRerouter, so this signal is how an accepted editor or an import
// is made known. Filling the popup in load and setDefaults bypasses it.
void ReferenceTypesPage::updateRefTypesPrefsPanel()
{
    LoadRefTypesIntoPopup(*m_types, m_defaultType, &m_map);
    emit edited();
}
