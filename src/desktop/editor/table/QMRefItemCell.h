#pragma once

#include "desktop/editor/table/FieldView.h"

#include <QWidget>

class ElidingLabel;

// One row of the field table: the field's name above its view, a long one cut short, whole in its tooltip.
class QMRefItemCell : public QWidget {
public:
    // Takes the view's widget over.
    explicit QMRefItemCell(FieldView& view);

    FieldView& view() const { return m_view; }
    Field fieldID() const { return m_view.fieldID(); }

    QString title() const;
    void setTitle(const QString& title);
    void setTitleFont(const QFont& font);
    // Marks the row that has the keyboard, or had it last.
    void setSelected(bool selected);
    // Marks a field in which two references differ.
    void setHighlight(bool highlighted);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    FieldView& m_view;
    ElidingLabel* m_title;
    bool m_selected = false;
    bool m_highlighted = false;
};
