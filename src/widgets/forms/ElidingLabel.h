#pragma once

#include <QLabel>

// A label of one line whose text is cut short with an ellipsis, and shows whole in its tooltip, where the
// layout gives it less room than the text, as a title that a long name of the user's makes long. With room
// for the text it is a QLabel, and looks as one.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as it shows.
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRoom() const;
};
