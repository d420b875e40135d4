#pragma once

#include "desktop/editor/table/FieldView.h"

#include <QWidget>

// The view of the rating: five stars to click. It never takes the keyboard.
class QMRatingItemView : public QWidget, public FieldView {
    Q_OBJECT

public:
    explicit QMRatingItemView(EditedRecord& record);

    // As a click on the stars does, and so marks the reference read if the settings ask.
    static void rate(EditedRecord& record, int stars);

    QWidget& widget() override { return *this; }
    void reload(bool anew) override;
    void showReadOnly(bool) override { update(); }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The second click of two is none.
    void mouseDoubleClickEvent(QMouseEvent*) override {}

private:
    int m_stars = 0;
};
