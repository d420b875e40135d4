#pragma once

#include <QTextEdit>

// The text of a search row. It looks like a line edit, but wraps and grows. Return and Tab type nothing.
class FieldPlayingTV : public QTextEdit {
    Q_OBJECT

public:
    enum class Jump { First, Previous, Next, Last };

    FieldPlayingTV();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The keyboard asks for another row.
    void jumpRequested(Jump jump);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::optional<Jump> jumpFor(const QKeyEvent& event) const;
};
