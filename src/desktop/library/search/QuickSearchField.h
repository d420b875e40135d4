#pragma once

#include "services/FieldID.h"

#include <QLineEdit>

#include <optional>

// The toolbar's search field, with its menu of the fields to search in.
class QuickSearchField : public QLineEdit {
    Q_OBJECT

public:
    QuickSearchField();

    Field field() const { return m_field; }
    QSize sizeHint() const override;

    // Shows the field where a narrow window's toolbar has folded it away, widening the window by steps within
    // its screen until it shows, or else opening the toolbar's extension. Answers the frame that the window
    // had, when it widened it.
    std::optional<QRect> comeIntoView();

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
