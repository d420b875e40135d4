#pragma once

#include <QWidget>

// The stars of a search row. A click, a digit or the left and right arrows choose them.
class RatingSearchControlCell : public QWidget {
    Q_OBJECT

public:
    RatingSearchControlCell();

    // As the rating field holds it. An empty one shows five stars.
    std::wstring value() const;
    void setValue(const std::wstring& value);

    QSize sizeHint() const override;

signals:
    // By the user.
    void changed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int stars);

    int m_stars = 0;
};
