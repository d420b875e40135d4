#pragma once

#include <QCheckBox>

// A check box whose text goes on in more lines where the layout gives it less room than one line needs, as
// at a large font on a small screen, where a QCheckBox would make its window as wide as its text. With room
// for the line it is a QCheckBox, and looks as one.
class WrappingCheckBox : public QCheckBox {
public:
    explicit WrappingCheckBox(const QString& text = {}, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // What the box needs beside its text.
    int besideText() const;
    bool wraps() const { return width() < sizeHint().width(); }
    QRect textRect() const;
};
