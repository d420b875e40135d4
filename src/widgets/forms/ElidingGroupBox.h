#pragma once

#include <QGroupBox>

// A group box whose title is cut short with an ellipsis, and shows whole in its tooltip, where the layout
// gives it less room than the title, as at a large font on a small screen, where a QGroupBox would make its
// window as wide as its title. With room for the title it is a QGroupBox, and looks as one.
class ElidingGroupBox : public QGroupBox {
public:
    explicit ElidingGroupBox(const QString& title = {}, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The title as it shows.
    QString shownTitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the style puts beside the title.
    int besideTitle() const;
};
