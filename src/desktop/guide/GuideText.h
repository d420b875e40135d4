#pragma once

#include <QLabel>

#include <map>
#include <memory>

class QTextDocument;

// The text of a side of the guide's page: a label of Markdown, drawn as a label draws it, but laid out once
// for each width that the page gives it. A label reads its text again at each turn of the page and lays it
// out again for each size that the page's layout asks of it, 1 to 2 ms of the window's thread, where one
// layout takes 0.1 to 0.3; this keeps each side's text, read once and laid out at the width it was last shown
// at.
class GuideText : public QLabel {
    Q_OBJECT

public:
    explicit GuideText(QWidget* parent = nullptr);
    ~GuideText() override;

    // The height that `markdown` takes at `width`; laid out now, if it wasn't at that width.
    int heightFor(const QString& markdown, int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QTextDocument& laidOut(const QString& markdown, int width) const;

    mutable std::map<QString, std::unique_ptr<QTextDocument>> m_documents;
    // The width last laid out at, which a size asked for without one takes: the page's before it has one.
    mutable int m_width = 480;
};
