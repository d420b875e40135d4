#pragma once

#include "services/FieldID.h"

#include <QLineEdit>

// The toolbar's search field, with its menu of the fields to search in.
class QuickSearchField : public QLineEdit {
    Q_OBJECT

public:
    QuickSearchField();

    Field field() const { return m_field; }
    QSize sizeHint() const override;

signals:
    // Return was pressed, or the user has emptied the field.
    void searchHit();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showSearchMenu();
    void setField(Field field);

    Field m_field = Field::AnyFieldAndPdf;
};
