#include "desktop/styleeditor/pages/StyleSortPage.h"

#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/strings/LocalString.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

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
    int row = 0;
    for (const char* title : StyleSortOrders::RowTitles(sortPart())) {
        auto* button = new QRadioButton(qLocalString(title));
        m_nSortOrder->addButton(button, row++);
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

StyleSortOrders::Part StyleSortPage::sortPart() const
{
    return m_part == Part::Citation ? StyleSortOrders::Part::Citation : StyleSortOrders::Part::Bibliography;
}

void StyleSortPage::LoadData(StyleEditorDocument& document)
{
    SortSpec own;
    const int row = StyleSortOrders::RowOf(sortOf(document), sortPart(), own);
    m_SortSpec = own.keys();
    m_locale = own.locale();
    m_nSortOrder->button(row)->setChecked(true);
    if (m_bSortEdited)
        m_bSortEdited->setChecked(document.style().bibliography.sortEdited);
    showKeys();
    UpdateControlStates();
}

void StyleSortPage::StoreData(StyleEditorDocument& document)
{
    SortSpec own;
    own.setLocale(m_locale);
    for (const SortSpec::SortItem& key : m_SortSpec)
        own.AppendField(key.field, key.ascending);
    StyleSortOrders::SetRow(sortOf(document), m_nSortOrder->checkedId(), sortPart(), own);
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
    for (const SortSpec::SortItem& key : m_SortSpec) {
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
