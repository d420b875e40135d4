#pragma once

#include <QObject>

class QWidget;

// Tells when the user changes any control of a page, so that the page need not report each of them. Lists
// and tables are not watched, nor controls that are added after attachView.
class ActionRerouter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Watches this view's controls in place of those of the one before.
    void attachView(QWidget& view);
    void detachView();
    // A control whose changes are no edit of the page, such as a field for a word that is still to be added.
    static void ignore(QWidget& control);

    // Off at first; switch it off again while a page loads its values.
    void beginRerouting() { m_rerouting = true; }
    void endRerouting() { m_rerouting = false; }

signals:
    // Sent after the control's own handlers have run.
    void controlChanged(QWidget* control);

private:
    void attachSubView(QWidget& view);
    template <class Control, class Signal>
    bool hook(QWidget& view, Signal signal);

    std::vector<QMetaObject::Connection> m_connections;
    bool m_rerouting = false;
};
