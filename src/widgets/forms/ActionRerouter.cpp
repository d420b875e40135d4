/*
 * Walks a page's widget tree and connects each known kind of control to one signal,
 * controlChanged. The connections are kept so that attaching another view, or detaching, can drop
 * them all.
 */
#include "widgets/forms/ActionRerouter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTextEdit>

void ActionRerouter::attachView(QWidget& view)
{
    detachView();
    attachSubView(view);
}

namespace {

constexpr const char* kIgnored = "ActionRerouterIgnores";

} // namespace

void ActionRerouter::ignore(QWidget& control)
{
    control.setProperty(kIgnored, true);
}

void ActionRerouter::detachView()
{
    for (const auto& connection : std::exchange(m_connections, {}))
        disconnect(connection);
}

// True means that the control is of this type, even if it is ignored and not connected, so that
// the caller still doesn't descend into it.
template <class Control, class Signal>
bool ActionRerouter::hook(QWidget& view, Signal signal)
{
    auto* control = qobject_cast<Control*>(&view);
    if (control && !control->property(kIgnored).toBool()) {
        m_connections.push_back(connect(control, signal, this, [this, control] {
            // Checked as the signal arrives, so later switches count. Text edits and spin boxes
            // also signal changes made by code, which m_rerouting holds back during loading.
            if (m_rerouting && !control->property("readOnly").toBool())
                emit controlChanged(control);
        }));
    }
    return control;
}

void ActionRerouter::attachSubView(QWidget& view)
{
    // The widgets inside these are their own business.
    if (hook<QAbstractButton>(view, &QAbstractButton::clicked) ||
        hook<QLineEdit>(view, &QLineEdit::textEdited) || hook<QSpinBox>(view, &QSpinBox::textChanged) ||
        hook<QDoubleSpinBox>(view, &QDoubleSpinBox::textChanged) ||
        hook<QTextEdit>(view, &QTextEdit::textChanged) ||
        hook<QPlainTextEdit>(view, &QPlainTextEdit::textChanged) || qobject_cast<QAbstractItemView*>(&view) ||
        qobject_cast<QTabBar*>(&view))
        return;
    // These two don't end the walk: a group box holds further controls, and an editable combo box
    // has a line edit that reports typing.
    hook<QComboBox>(view, &QComboBox::activated);
    hook<QGroupBox>(view, &QGroupBox::clicked);
    for (QWidget* child : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child that is a window of its own, such as a dialog, is no part of the page.
        if (!child->isWindow())
            attachSubView(*child);
    }
}
