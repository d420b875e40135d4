#include "desktop/styleeditor/pages/StyleSortPage.h"

#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/strings/LocalString.h"
#include "services/LocalNumbering.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kFirstAuthor = static_cast<int>(Field::FirstAuthor);
constexpr int kNumberOfAuthors = static_cast<int>(Field::NumberOfAuthors);
constexpr int kAuthor = Orvane::LocalField::Author;
constexpr int kYear = Orvane::LocalField::Year;
constexpr int kTitle = Orvane::LocalField::Title;

struct FixedOrder {
    const char* title;
    Orvane::SortOrder order;
    std::vector<int> keys; // Local numbers, ascending.
};

const std::vector<FixedOrder>& fixedOrders(StyleSortPage::Part part)
{
    using O = Orvane::SortOrder;
    static const std::vector<FixedOrder> citation = {
        {"Order of appearance", O::ByAppearance, {}},
        {"Author + Title", O::ByKeys, {kAuthor, kTitle}},
        {"Author + Year + Title", O::ByKeys, {kAuthor, kYear, kTitle}},
        {"Year + Author", O::ByKeys, {kYear, kAuthor}},
        {"As in the bibliography", O::AsBibliography, {}},
    };
    static const std::vector<FixedOrder> bibliography = {
        {"Order of appearance", O::ByAppearance, {}},
        {"Author + Title", O::ByKeys, {kAuthor, kTitle}},
        {"Author + Year + Title", O::ByKeys, {kAuthor, kYear, kTitle}},
        {"First author + Year + Author", O::ByKeys, {kFirstAuthor, kYear, kAuthor}},
        {"First author + Number of authors + Year", O::ByKeys, {kFirstAuthor, kNumberOfAuthors, kYear}},
    };
    return part == StyleSortPage::Part::Citation ? citation : bibliography;
}

Field globalOf(int local)
{
    const Field field = MapField::QMtoGlobal(local);
    return field == Field::None ? static_cast<Field>(local) : field;
}

int localOf(Field field)
{
    const int local = MapField::GlobaltoQM(field);
    return local == 0 ? static_cast<int>(field) : local;
}

} // namespace

StyleSortPage::StyleSortPage(Part part)
    : m_part(part),
      m_nSortOrder(new QButtonGroup(this)),
      m_sortText(new QListWidget),
      m_fields(new QComboBox),
      m_descending(new QCheckBox(qLocalString("Descending")))
{
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(qLocalString(part == Part::Citation ? "Order of the works in a citation:"
                                                                     : "Order of the bibliography:")));
    const auto& orders = fixedOrders(part);
    for (int row = 0; row <= kCustomRow; ++row) {
        auto* button =
            new QRadioButton(qLocalString(row < kCustomRow ? orders[row].title : "Fields of my own:"));
        m_nSortOrder->addButton(button, row);
        column->addWidget(button);
    }
    auto* keys = new QHBoxLayout;
    keys->setContentsMargins(24, 0, 0, 0);
    keys->addWidget(m_sortText, 1);
    auto* buttons = new QVBoxLayout;
    LoadSortFieldsIntoPopup(*m_fields);
    auto* add = new QPushButton(qLocalString("Add Field"));
    auto* remove = new QPushButton(qLocalString("Remove Field"));
    for (QWidget* widget : std::initializer_list<QWidget*>{m_fields, add, remove, m_descending})
        buttons->addWidget(widget);
    buttons->addStretch();
    keys->addLayout(buttons);
    column->addLayout(keys);
    if (part == Part::Bibliography) {
        m_bSortEdited = new QCheckBox(qLocalString("Edited books after the editors' own works"));
        column->addWidget(m_bSortEdited);
    }
    column->addStretch(1);
    m_sortText->setMaximumHeight(m_sortText->fontMetrics().lineSpacing() * 7);

    connect(m_nSortOrder, &QButtonGroup::idClicked, this, &StyleSortPage::UpdateControlStates);
    connect(add, &QPushButton::clicked, this, &StyleSortPage::addKey);
    connect(remove, &QPushButton::clicked, this, [this] {
        if (const int row = m_sortText->currentRow(); row >= 0) {
            m_SortSpec.erase(m_SortSpec.begin() + row);
            showKeys();
        }
    });
    connect(m_descending, &QCheckBox::clicked, this, [this](bool descending) {
        if (const int row = m_sortText->currentRow(); row >= 0) {
            m_SortSpec[row].ascending = !descending;
            showKeys();
            m_sortText->setCurrentRow(row);
        }
    });
    connect(m_sortText, &QListWidget::currentRowChanged, this,
            [this](int row) { m_descending->setChecked(row >= 0 && !m_SortSpec[row].ascending); });
}

Orvane::StyleSortRec& StyleSortPage::sortOf(StyleEditorDocument& document) const
{
    return m_part == Part::Citation ? document.style().citation.sort : document.style().bibliography.sort;
}

int StyleSortPage::rowOf(const Orvane::StyleSortRec& sort)
{
    const std::vector<Orvane::SortByRec>& keys = sort.fields.sortBy;
    const auto plain = [&](const std::vector<int>& wanted) {
        return sort.fields.text.empty() && keys.size() == wanted.size() &&
               std::ranges::equal(keys, wanted, [](const Orvane::SortByRec& key, int field) {
                   return key.fieldId == field && key.direction == 0;
               });
    };
    const auto& orders = fixedOrders(m_part);
    // Keys of the order that was shown before, such as the edits that a revert drops, don't stay.
    m_SortSpec.clear();
    m_locale.clear();
    int row = kCustomRow;
    if (m_part == Part::Citation && sort.sortOrder == Orvane::SortOrder::AsBibliography)
        row = 4;
    else if (sort.sortOrder == Orvane::SortOrder::ByAppearance ||
             (sort.sortOrder != Orvane::SortOrder::ByKeys && keys.empty()))
        row = 0;
    else if (sort.sortOrder == Orvane::SortOrder::ByKeys && keys.empty())
        row = 0;
    else if (sort.sortOrder == Orvane::SortOrder::ByKeys) {
        for (int fixed = 1; fixed < static_cast<int>(orders.size()); ++fixed) {
            if (orders[fixed].order == Orvane::SortOrder::ByKeys && plain(orders[fixed].keys))
                row = fixed;
        }
    }
    if (row == kCustomRow) {
        m_locale = sort.fields.text;
        for (const Orvane::SortByRec& key : keys) {
            if (m_SortSpec.size() == kMostKeys)
                break;
            m_SortSpec.push_back({globalOf(key.fieldId), key.direction == 0});
        }
    }
    return row;
}

void StyleSortPage::LoadData(StyleEditorDocument& document)
{
    const Orvane::StyleSortRec& sort = sortOf(document);
    const int row = rowOf(sort);
    m_nSortOrder->button(row)->setChecked(true);
    if (m_bSortEdited)
        m_bSortEdited->setChecked(document.style().bibliography.sortEdited);
    showKeys();
    UpdateControlStates();
}

void StyleSortPage::StoreData(StyleEditorDocument& document)
{
    Orvane::StyleSortRec& sort = sortOf(document);
    const int row = m_nSortOrder->checkedId();
    const auto& orders = fixedOrders(m_part);
    if (row >= 0 && row < kCustomRow) {
        const FixedOrder& fixed = orders[row];
        sort.sortOrder = fixed.order;
        if (fixed.order == Orvane::SortOrder::ByKeys) {
            sort.fields.text.clear();
            sort.fields.sortBy.clear();
            for (const int key : fixed.keys)
                sort.fields.sortBy.push_back({key, 0});
        }
    } else {
        sort.sortOrder = Orvane::SortOrder::ByKeys;
        sort.fields.text = m_locale;
        sort.fields.sortBy.clear();
        for (const Key& key : m_SortSpec)
            sort.fields.sortBy.push_back({localOf(key.field), key.ascending ? 0 : 1});
    }
    if (m_bSortEdited)
        document.style().bibliography.sortEdited = m_bSortEdited->isChecked();
}

void StyleSortPage::UpdateControlStates()
{
    const bool custom = m_nSortOrder->checkedId() == kCustomRow;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_sortText, m_fields, m_descending})
        widget->setEnabled(custom);
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setEnabled(custom);
}

void StyleSortPage::showKeys()
{
    m_sortText->clear();
    for (const Key& key : m_SortSpec) {
        SelectField(*m_fields, key.field);
        QString name = SelectedField(*m_fields) == key.field ? m_fields->currentText()
                                                             : QString::number(static_cast<int>(key.field));
        if (!key.ascending)
            name += " " + qLocalString("(descending)");
        m_sortText->addItem(name);
    }
}

void StyleSortPage::addKey()
{
    if (m_SortSpec.size() >= kMostKeys)
        return;
    const int position = m_fields->currentIndex();
    m_SortSpec.push_back({SelectedField(*m_fields), true});
    showKeys();
    m_fields->setCurrentIndex(position);
    m_sortText->setCurrentRow(static_cast<int>(m_SortSpec.size()) - 1);
}
