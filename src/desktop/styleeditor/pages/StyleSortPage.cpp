#include "desktop/styleeditor/pages/StyleSortPage.h"

#include "desktop/shell/sorting/QMSortOptionsDialogController.h"
#include "foundation/strings/LocalString.h"
#include "widgets/forms/ActionRerouter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

StyleSortPage::StyleSortPage(Part part)
    : m_part(part),
      m_nSortOrder(new QButtonGroup(this)),
      m_sortText(new QLabel),
      m_sortOptions(new QPushButton(qLocalString("S&ort Options...")))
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
    auto* own = new QHBoxLayout;
    own->setContentsMargins(24, 0, 0, 0);
    m_sortText->setTextFormat(Qt::PlainText);
    m_sortText->setObjectName("own order");
    own->addWidget(m_sortOptions, 0, Qt::AlignTop);
    own->addWidget(m_sortText, 1);
    column->addLayout(own);
    if (part == Part::Bibliography) {
        m_bSortEdited = new QCheckBox(qLocalString("Edited books after the editors' own works"));
        column->addWidget(m_bSortEdited);
    }
    column->addStretch(1);

    connect(m_nSortOrder, &QButtonGroup::idClicked, this, &StyleSortPage::UpdateControlStates);
    // What the dialog returns is the edit; a cancelled one is none.
    ActionRerouter::ignore(*m_sortOptions);
    connect(m_sortOptions, &QPushButton::clicked, this, &StyleSortPage::doSortDialog);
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
    // The style's own order takes the place of the one kept; a fixed order leaves that for when the user
    // chooses it again, as on the page's last visit.
    if (row == kCustomRow)
        m_SortSpec = own;
    m_nSortOrder->button(row)->setChecked(true);
    if (m_bSortEdited)
        m_bSortEdited->setChecked(document.style().bibliography.sortEdited);
    UpdateControlStates();
}

void StyleSortPage::StoreData(StyleEditorDocument& document)
{
    StyleSortOrders::SetRow(sortOf(document), m_nSortOrder->checkedId(), sortPart(), m_SortSpec);
    if (m_bSortEdited)
        document.style().bibliography.sortEdited = m_bSortEdited->isChecked();
}

void StyleSortPage::styleReread()
{
    // The order that a revert drops doesn't come back with Fields of my own.
    m_SortSpec = SortSpec();
}

void StyleSortPage::UpdateControlStates()
{
    // The names stand for the own order alone; it keeps them for when it is chosen again.
    const bool custom = m_nSortOrder->checkedId() == kCustomRow;
    m_sortText->setText(custom ? StyleSortOrders::KeyNames(m_SortSpec) : QString());
}

void StyleSortPage::doSortDialog()
{
    QMSortOptionsDialogController sheet(m_SortSpec, false, this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    m_SortSpec = sheet.sortSpec();
    emit edited();
    // Beside Fields of my own, also while another order is chosen: the order chosen stays until the user
    // chooses this one.
    m_sortText->setText(StyleSortOrders::KeyNames(m_SortSpec));
}
