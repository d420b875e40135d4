/*
 * Plays the user in the add-in's dialogs. An event filter on the application notices a
 * CModalDialog being shown and queues work for it, which hands the next answer a Dialog wrapper;
 * that finds controls by type or visible text and presses or fills them. Answers are used in the
 * order given, one for a showing.
 */
#include "support/addin/DialogScript.h"

#include "addin/dialogs/CModalDialog.h"
#include "addin/dialogs/records/RecordListPane.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

template <class Control>
Control* titled(const QDialog& dialog, const QString& title)
{
    for (Control* control : dialog.findChildren<Control*>()) {
        // A control reading "&Style:" is found as "Style:"; the mark is removed from a copy of the
        // text, not from the control.
        if (control->text().remove('&') == title)
            return control;
    }
    return nullptr;
}

void replaceText(QLineEdit& field, const QString& text)
{
    field.selectAll();
    field.insert(text);
}

} // namespace

QWidget* Dialog::buddyOf(const QString& label) const
{
    return found(titled<QLabel>(m_dialog, label)).buddy();
}

std::string Dialog::labels() const
{
    std::string texts;
    for (const QLabel* label : m_dialog.findChildren<QLabel*>())
        texts += label->text().toStdString() + '\n';
    return texts;
}

void Dialog::press(const QString& title) const
{
    if (auto* const button = titled<QAbstractButton>(m_dialog, title))
        button->click();
    else
        found(titled<QAction>(m_dialog, title)).trigger();
}

void Dialog::type(const QString& label, const QString& text) const
{
    replaceText(field<QLineEdit>(label), text);
}

void Dialog::search(const QString& query) const
{
    QLineEdit* const searchField = find<RecordListPane>().searchField();
    replaceText(*searchField, query);
    QTest::keyClick(searchField, Qt::Key_Return);
}

DialogScript::DialogScript()
{
    qApp->installEventFilter(this);
}

DialogScript::~DialogScript()
{
    EXPECT_EQ(m_answers.size(), 0u) << "dialogs that never showed";
}

bool DialogScript::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        // The dialog is still being shown here, so its answer waits for the event loop; with the
        // dialog as context, the call lapses if the dialog is destroyed first.
        if (auto* const dialog = dynamic_cast<CModalDialog*>(watched))
            QTimer::singleShot(0, dialog, [this, dialog] { work(*dialog); });
    }
    return false;
}

void DialogScript::work(QDialog& dialog)
{
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << dialog.windowTitle().toStdString();
    } else {
        const std::function<void(Dialog)> next = std::move(m_answers.front());
        // Off the queue before it is called: an answer may open a further dialog, whose turn comes
        // inside this call and must find the next answer.
        m_answers.pop_front();
        EXPECT_NO_THROW(next(Dialog(dialog)));
    }
    if (dialog.isVisible())
        dialog.reject();
}
