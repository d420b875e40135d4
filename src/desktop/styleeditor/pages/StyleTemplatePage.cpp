/*
 * Shows the templates of citations, the bibliography or footnotes as rows of text fields, and
 * turns the rows back into template maps. LoadData throws the old rows away and makes new ones
 * through addRow, which keeps a copy of the entry behind each row; StoreData writes that copy back
 * where the text is unchanged and parses the text where it isn't. The selected field, one of the
 * rows' own, is where the insert popups type and decides which fields they offer. Some controls
 * exist for one part alone and are null for the others, so code that uses them has to stay within
 * that part's branch.
 */
#include "desktop/styleeditor/pages/StyleTemplatePage.h"

#include "bibstyle/TemplateText.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "desktop/styleeditor/pages/TemplateField.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "services/LocalNumbering.h"
#include "widgets/forms/ActionRerouter.h"
#include "widgets/forms/WrappingCheckBox.h"
#include "widgets/forms/WrappingRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using Orvane::kGenericTemplate;

namespace {

// Item 0 of the three popups above the rows is a heading: the handlers go back to it after each
// choice and do nothing when it is the item chosen.
constexpr int kTitleItem = 0;

// The fields that a short form keeps of its full form: literal text, the authors and the cited pages, and
// the title where short forms keep it.
Orvane::WtFmtRec MakeDefaultShortTemplate(const Orvane::WtFmtRec& full, bool keepTitle)
{
    // Groups are copied whole and in order. From author, year, title and cited pages, author,
    // title and cited pages stay with keepTitle, and author and cited pages without it. Where
    // nothing qualifies, the result is an entry with no groups.
    Orvane::WtFmtRec brief{full.refType, {}};
    for (const Orvane::GroupRec& group : full.groups) {
        const int field = group.fieldId;
        if (field == Orvane::LocalField::None || field == Orvane::LocalField::Author ||
            field == Orvane::LocalField::CitedPages ||
            (keepTitle && (field == Orvane::LocalField::Title || field == Orvane::LocalField::ShortTitle)))
            brief.groups.push_back(group);
    }
    return brief;
}

QString typeName(int localRefType)
{
    return ToQString(Orvane::StyleUtils::RefTypeNameFromID(localRefType));
}

} // namespace

StyleTemplatePage::StyleTemplatePage(Part part) : m_part(part)
{
    buildControls();
}

// Runs once, from the constructor. The types and fields popups get their items later, from
// LoadData, which may run many times over the same controls.
void StyleTemplatePage::buildControls()
{
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    column->addLayout(form);
    // The page's own, also where a part hides them.
    m_strSeparator = new QLineEdit(this);
    m_strSeparator->setMaximumWidth(m_strSeparator->fontMetrics().horizontalAdvance("MMMMMMMM"));
    if (m_part == Part::Footnote) {
        m_nFootnoteFormat = new QComboBox;
        // The order is that of the values of Orvane::FootnoteFormat: LoadData and StoreData cast
        // between the enum and the item's index, so an item added or moved here has to match it.
        m_nFootnoteFormat->addItems({qLocalString("Same as the bibliography"),
                                     qLocalString("Same as citations in the text"),
                                     qLocalString("Templates of their own")});
        form->addRow(qLocalString("Footnotes:"), m_nFootnoteFormat);
        m_bIncludeReferences = new WrappingCheckBox(qLocalString("Add the cited works to the bibliography"));
        form->addRow(m_bIncludeReferences);
        m_bExcludeTitle = new WrappingCheckBox(qLocalString("Short forms leave out the title"));
        form->addRow(m_bExcludeTitle);
        // activated comes from the user's choice and not from setCurrentIndex, which is why
        // LoadData calls the slot itself.
        connect(m_nFootnoteFormat, &QComboBox::activated, this,
                &StyleTemplatePage::OnSelchangeStyleFootFormat);
    }
    // StoreData reads the separator's text whatever the part, so the bibliography's page hides the
    // field and doesn't go without it.
    if (m_part != Part::Bibliography)
        form->addRow(qLocalString("Between citations:"), m_strSeparator);
    else
        m_strSeparator->hide();
    if (m_part == Part::Citation) {
        m_Use2DigitYear = new WrappingCheckBox(qLocalString("Two-digit years (99 for 1999)"));
        form->addRow(m_Use2DigitYear);
    }

    // Goes on in a second line where it has no room for the pop-ups and the check box in one.
    auto* tools = new WrappingRow;
    m_RefTypes = new QComboBox(this);
    // It shows a type's row, new and empty or there already: what is typed into the row is the edit.
    ActionRerouter::ignore(*m_RefTypes);
    m_Fields = new QComboBox;
    m_specials = new QComboBox;
    m_specials->addItem(qLocalString("Insert Special"));
    AddSpecialCharacters(*m_specials);
    // Hidden on the citation's page, where the rows are fixed, but still there, as LoadData fills
    // it for every part.
    if (m_part != Part::Citation)
        tools->addWidget(m_RefTypes);
    else
        m_RefTypes->hide();
    tools->addWidget(m_Fields);
    tools->addWidget(m_specials);
    tools->addStretch();
    column->addLayout(tools);
    m_rowsLayout = new QVBoxLayout;
    column->addLayout(m_rowsLayout);
    column->addStretch();

    connect(m_RefTypes, &QComboBox::activated, this, [this](int item) {
        // The type is read while its item is still the current one; putting the heading back first
        // would lose the choice.
        if (item != kTitleItem)
            setUpWithRefType(SelectedRefType(*m_RefTypes));
        m_RefTypes->setCurrentIndex(kTitleItem);
    });
    connect(m_Fields, &QComboBox::activated, this, [this] { insertFrom(*m_Fields); });
    connect(m_specials, &QComboBox::activated, this, [this] { insertFrom(*m_specials); });
}

// A Row doesn't own its widgets, so they are deleted here by hand, which also takes them out of
// the layout. The selection points to one of these fields and has to go with them.
void StyleTemplatePage::clearRows()
{
    for (Row& row : m_rows) {
        delete row.title;
        delete row.field;
    }
    m_rows.clear();
    m_selected = nullptr;
}

// Without an entry the row starts empty, and as long as nothing is typed into it, it stores no
// template. An empty title stands for the type's name.
StyleTemplatePage::Row& StyleTemplatePage::addRow(int refType, bool shortForm, const Orvane::WtFmtRec* entry,
                                                  const QString& title)
{
    QString shown = title.isEmpty() ? typeName(refType) : title;
    if (shortForm)
        shown += qLocalString(" - Short form");
    auto* label = new QLabel(shown);
    auto* field = new TemplateField;
    // Either call also sets the text that isUntouched compares with, so a new row counts as
    // untouched.
    if (entry)
        field->setGroups(entry->groups, refType);
    else
        field->setTemplateText({});
    field->setReadOnly(m_readOnly);
    connect(field, &TemplateField::becameFocused, this, &StyleTemplatePage::select);
    connect(field, &QTextEdit::textChanged, this, &StylePage::edited);
    m_rowsLayout->addWidget(label);
    m_rowsLayout->addWidget(field);
    // The entry is copied because it may lie in the map of short forms that LoadData makes for
    // itself, which is gone when LoadData returns.
    m_rows.push_back({refType, shortForm, label, field,
                      entry ? std::optional(*entry) : std::optional<Orvane::WtFmtRec>()});
    return m_rows.back();
}

// Like rowField, throws std::out_of_range for a row that isn't there.
QString StyleTemplatePage::rowTitle(int row) const
{
    return m_rows.at(row).title->text();
}

TemplateField* StyleTemplatePage::rowField(int row) const
{
    return m_rows.at(row).field;
}

void StyleTemplatePage::LoadData(StyleEditorDocument& document)
{
    clearRows();
    Orvane::BibStyleRec& style = document.style();
    LoadRefTypesIntoPopup(*m_RefTypes);
    // Put in after the types, the heading moves them to item 1 and on.
    m_RefTypes->insertItem(kTitleItem, qLocalString("Add a Reference Type"));
    m_RefTypes->setCurrentIndex(kTitleItem);
    // Set before any row is made, since addRow hands it on to the new field. For footnotes the
    // format decides it again at the end.
    m_readOnly = false;
    // Gives a pointer into the map, or null for a type without a template, which addRow takes as
    // an empty row.
    const auto find = [](const Orvane::TemplateMap& map, int type) -> const Orvane::WtFmtRec* {
        const auto found = map.find(static_cast<std::int16_t>(type));
        return found == map.end() ? nullptr : &found->second;
    };
    switch (m_part) {
    case Part::Citation:
        m_strSeparator->setText(ToQString(style.citation.separator.text()));
        m_Use2DigitYear->setChecked(style.citation.useTwoDigitYear);
        // StoreData finds these two by position, 0 for the plain form and 1 for Author (Year), so
        // their order must not change.
        addRow(kGenericTemplate, false, find(style.citation.templates, kGenericTemplate),
               qLocalString("Citation"));
        addRow(kGenericTemplate, false, find(style.citation.secondaryTemplates, kGenericTemplate),
               qLocalString("Citation - Author (Year)"));
        break;
    case Part::Bibliography: {
        const Orvane::TemplateMap& templates = style.bibliography.templates;
        if (!templates.contains(kGenericTemplate))
            addRow(kGenericTemplate, false, nullptr);
        for (const auto& [type, entry] : templates)
            addRow(type, false, &entry);
        break;
    }
    case Part::Footnote: {
        Orvane::FootFmtRec& footnote = style.footnote;
        Orvane::RepeatRefsRec& repeated = footnote.repeated;
        m_nFootnoteFormat->setCurrentIndex(static_cast<int>(footnote.footnoteFormat));
        m_bIncludeReferences->setChecked(footnote.includeReferences);
        m_bExcludeTitle->setChecked(repeated.shortForm.excludeTitle);
        m_strSeparator->setText(ToQString(footnote.separator.text()));
        // Shown, and stored only once the page is: a style without short forms gets those of its templates.
        Orvane::TemplateMap shortForms = repeated.shortForm.templates;
        if (shortForms.empty() && repeated.useShortForm) {
            const bool keepTitle = repeated.shortFormFlag;
            Orvane::Groups generic;
            if (const auto found = footnote.templates.find(kGenericTemplate);
                found != footnote.templates.end()) {
                shortForms[kGenericTemplate] = MakeDefaultShortTemplate(found->second, keepTitle);
                generic = shortForms[kGenericTemplate].groups;
            }
            // A type gets a short form of its own where it differs from Generic's. If Generic and
            // another type both shorten to author and cited pages, the other type's short row
            // stays empty and nothing is stored for it.
            for (const auto& [type, entry] : footnote.templates) {
                if (type == kGenericTemplate)
                    continue;
                if (Orvane::WtFmtRec brief = MakeDefaultShortTemplate(entry, keepTitle);
                    brief.groups != generic)
                    shortForms[type] = std::move(brief);
            }
            // The forms just made followed shortFormFlag, so the box shows that in place of the
            // stored excludeTitle set above.
            m_bExcludeTitle->setChecked(!repeated.shortFormFlag);
        }
        // Every type of either map, so that a short form without a full one isn't lost; Generic's rows
        // first where it has no template, as on the bibliography's page.
        std::set<int> types;
        // With full forms for types 1 and 2 and short forms for 2 and 3, the set holds 1, 2 and 3,
        // and each gets two rows; the full row of 3 and the short row of 1 are empty.
        for (const auto* map : {&footnote.templates, &shortForms}) {
            for (const auto& entry : *map)
                types.insert(entry.first);
        }
        const auto addRows = [&](int type) {
            addRow(type, false, find(footnote.templates, type));
            addRow(type, true, find(shortForms, type));
        };
        if (!footnote.templates.contains(kGenericTemplate)) {
            addRows(kGenericTemplate);
            // Its rows are there already; left in the set, a Generic that has just a short form
            // would get a second pair.
            types.erase(kGenericTemplate);
        }
        for (const int type : types)
            addRows(type);
        // Has to follow the rows: it makes them read-only or not, and selects the first where they
        // can be edited.
        OnSelchangeStyleFootFormat();
        break;
    }
    }
    if (m_part != Part::Citation)
        markTypesWithRows();
    loadFields();
    // Until a row is chosen; on the footnotes' page, what the format allows has chosen the first.
    if (m_part != Part::Footnote)
        enableInserts(false);
}

// The popup's items hold global type numbers and the rows local ones, so each is converted before
// the search. A type counts as present with either form.
void StyleTemplatePage::markTypesWithRows()
{
    for (int item = kTitleItem + 1; item < m_RefTypes->count(); ++item) {
        const int local = MapRefType::GlobaltoQM(static_cast<RefType>(m_RefTypes->itemData(item).toInt()));
        const bool has = std::ranges::find(m_rows, local, &Row::refType) != m_rows.end();
        m_RefTypes->setItemData(item, has ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
}

void StyleTemplatePage::enableInserts(bool on)
{
    m_Fields->setEnabled(on);
    m_specials->setEnabled(on);
}

// An edited row is parsed from its text, an untouched one gives back its loaded entry, and an
// untouched one without an entry is left out. Untouched is judged by comparing text, so an edit
// that was undone doesn't count, while a loaded row that the user has emptied does and is still
// stored.
Orvane::TemplateMap StyleTemplatePage::storedMap(bool shortForm) const
{
    Orvane::TemplateMap stored;
    for (const Row& row : m_rows) {
        if (row.shortForm != shortForm)
            continue;
        const auto type = static_cast<std::int16_t>(row.refType);
        if (!row.field->isUntouched())
            stored[type] = {type, row.field->groups(row.refType)};
        else if (row.loaded)
            stored[type] = *row.loaded;
    }
    return stored;
}

void StyleTemplatePage::StoreData(StyleEditorDocument& document)
{
    Orvane::BibStyleRec& style = document.style();
    const CStyledString separator(m_strSeparator->text().toStdWString());
    switch (m_part) {
    case Part::Citation: {
        Orvane::CitFmtRec& citation = style.citation;
        citation.separator = separator;
        // Changes Generic's entry alone and leaves other types in the citation maps as they are,
        // where storedMap makes a whole new map for the other parts.
        const auto store = [](Orvane::TemplateMap& map, const Row& row) {
            if (!row.field->isUntouched())
                map[kGenericTemplate] = {kGenericTemplate, row.field->groups(kGenericTemplate)};
            else if (row.loaded)
                map[kGenericTemplate] = *row.loaded;
            else
                map.erase(kGenericTemplate);
        };
        store(citation.templates, m_rows.at(0));
        store(citation.secondaryTemplates, m_rows.at(1));
        citation.useTwoDigitYear = m_Use2DigitYear->isChecked();
        break;
    }
    case Part::Bibliography: style.bibliography.templates = storedMap(false); break;
    case Part::Footnote: {
        Orvane::FootFmtRec& footnote = style.footnote;
        // The index is -1 when the popup has no current item; that is stored as 0, the first
        // format.
        footnote.footnoteFormat =
            static_cast<Orvane::FootnoteFormat>(std::max(m_nFootnoteFormat->currentIndex(), 0));
        footnote.includeReferences = m_bIncludeReferences->isChecked();
        footnote.separator = separator;
        footnote.repeated.shortForm.excludeTitle = m_bExcludeTitle->isChecked();
        footnote.templates = storedMap(false);
        footnote.repeated.shortForm.templates = storedMap(true);
        // Follows from the map stored just before: one short form is enough to turn them on, and
        // none turns them off.
        footnote.repeated.useShortForm = !footnote.repeated.shortForm.templates.empty();
        break;
    }
    }
}

void StyleTemplatePage::setUpWithRefType(RefType type, bool shortForm)
{
    const int local = MapRefType::GlobaltoQM(type);
    for (const Row& row : m_rows) {
        if (row.refType == local && row.shortForm == shortForm) {
            row.field->setFocus();
            // Focus selects a row by its signal, but the field may not get the focus at once, as
            // in a window that isn't active, so the row is selected here too.
            select(row.field);
            reveal(row.field);
            return;
        }
    }
    Row& added = addRow(local, false, nullptr);
    if (m_part == Part::Footnote)
        addRow(local, true, nullptr);
    added.field->setFocus();
    select(added.field);
    reveal(added.field);
}

// The field is also the timer's context, so the call is dropped if the row is deleted before it
// runs. Without a scroll area among the parents nothing happens.
void StyleTemplatePage::reveal(TemplateField* field)
{
    // The row comes last, below what the page shows: once the page has grown by it.
    QTimer::singleShot(0, field, [field] {
        for (QWidget* parent = field->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto* scroller = qobject_cast<QScrollArea*>(parent)) {
                // The page's layout and the scroll area's range, which follow the new rows a pass apart.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                scroller->ensureWidgetVisible(field);
                return;
            }
        }
    });
}

// Comes from a field's focus as well as from the page itself, and doesn't move the focus. A
// read-only field can be selected too, but the insert popups stay disabled then.
void StyleTemplatePage::select(TemplateField* field)
{
    m_selected = field;
    loadFields();
    enableInserts(!m_readOnly);
}

void StyleTemplatePage::loadFields()
{
    const auto row = std::ranges::find(m_rows, m_selected, &Row::field);
    // With no row selected the popup offers Generic's fields.
    const int local = row == m_rows.end() ? kGenericTemplate : row->refType;
    LoadFieldsIntoPopup(*m_Fields, MapRefType::QMtoGlobal(local));
    // The popup offers each field under its name in the row's type.
    for (int item = 0; item < m_Fields->count(); ++item)
        m_Fields->setItemData(item, m_Fields->itemText(item), Qt::UserRole + 1);
    std::vector<const char*> extra = {"Cited Pages", "Bibliography Number", "Record Number",
                                      "Reference Type"};
    if (m_part == Part::Footnote)
        extra.push_back("Citation");
    for (const char* name : extra)
        m_Fields->addItem(qLocalString(name)),
            m_Fields->setItemData(m_Fields->count() - 1, qLocalString(name), Qt::UserRole + 1);
    // Comes last, so that the loops above deal with fields alone; these then start at item 1.
    m_Fields->insertItem(kTitleItem, qLocalString("Insert Field"));
    m_Fields->setCurrentIndex(kTitleItem);
}

void StyleTemplatePage::insertFrom(QComboBox& popup)
{
    const int item = popup.currentIndex();
    popup.setCurrentIndex(kTitleItem);
    if (item == kTitleItem || !m_selected || m_readOnly)
        return;
    // A field's text is in a role of its own, that of a special character in the default one. It
    // is copied out before the insertion, which gives the field the focus, and that selects the
    // row again and refills the fields popup.
    const QVariant text = &popup == m_Fields ? popup.itemData(item, Qt::UserRole + 1) : popup.itemData(item);
    m_selected->insert(text.toString());
}

void StyleTemplatePage::OnSelchangeStyleFootFormat()
{
    const auto format = static_cast<Orvane::FootnoteFormat>(m_nFootnoteFormat->currentIndex());
    const bool own = format == Orvane::FootnoteFormat::OwnTemplates;
    // Going on to another format enables the box again but leaves it unchecked.
    if (format == Orvane::FootnoteFormat::AsInText)
        m_bIncludeReferences->setChecked(false);
    m_bIncludeReferences->setEnabled(format != Orvane::FootnoteFormat::AsInText);
    m_strSeparator->setEnabled(format != Orvane::FootnoteFormat::AsInText);
    m_RefTypes->setEnabled(own);
    enableInserts(false);
    // Kept for later as well: select and insertFrom check it, and addRow passes it to new rows. It
    // has to be set before the select below, which enables the insert popups by it.
    m_readOnly = !own;
    for (const Row& row : m_rows)
        row.field->setReadOnly(m_readOnly);
    // The first row is the one that the popups insert into, and the focus stays where the user has it: in
    // the topics, whose arrows go on to the next page, or in the popup of the format.
    if (own && !m_rows.empty())
        select(m_rows.front().field);
}
