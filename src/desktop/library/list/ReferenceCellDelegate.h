#pragma once

#include "services/FieldID.h"

#include <QStyledItemDelegate>

struct ReferenceRow;

// Draws the cells of the reference list: texts with the search terms marked, icons and stars.
class ReferenceCellDelegate : public QStyledItemDelegate {
public:
    ReferenceCellDelegate();

    // Whether a click can change read status and rating.
    void setEditable(bool editable) { m_editable = editable; }
    // In one field, or in all for Field::AnyField. No terms switch it off.
    void enableSearchHighlight(const QStringList& terms, Field field);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void paintText(QPainter& painter, const QStyleOptionViewItem& option, const QString& text,
                   Field field) const;
    const QIcon& iconOf(const ReferenceRow& row, Field field) const;

    QIcon m_read, m_unread, m_attachment, m_figure;
    bool m_editable = false;
    QStringList m_searchTerms;
    Field m_highlightedField = Field::None;
};
