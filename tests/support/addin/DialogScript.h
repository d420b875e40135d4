#pragma once

#include <QDialog>

#include <deque>

// An open dialog, worked as the user would. Titles and labels are given without "&". Whatever isn't there
// throws.
class Dialog {
public:
    explicit Dialog(QDialog& dialog) : m_dialog(dialog) {}

    bool isOpen() const { return m_dialog.isVisible(); }
    // The first of its kind.
    template <class Widget>
    Widget& find() const
    {
        return found(m_dialog.findChild<Widget*>());
    }
    // The one behind that label.
    template <class Widget>
    Widget& field(const QString& label) const
    {
        return found(qobject_cast<Widget*>(buddyOf(label)));
    }
    // The texts of all labels, a line each.
    std::string labels() const;

    // A button or a menu item.
    void press(const QString& title) const;
    // In place of the field's text.
    void type(const QString& label, const QString& text) const;
    void search(const QString& query) const;

private:
    template <class Widget>
    static Widget& found(Widget* widget)
    {
        if (!widget)
            throw std::out_of_range("The dialog has no such control");
        return *widget;
    }
    QWidget* buddyOf(const QString& label) const;

    QDialog& m_dialog;
};

// Stands in for the user while it lives: each of the add-in's dialogs gets the next answer, and is cancelled
// if that leaves it open. A dialog without an answer, or an answer without a dialog, fails the test.
class DialogScript : public QObject {
public:
    DialogScript();
    ~DialogScript() override;

    void answer(std::function<void(Dialog)> work) { m_answers.push_back(std::move(work)); }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void work(QDialog& dialog);

    std::deque<std::function<void(Dialog)>> m_answers;
};
