#pragma once

#include <QObject>
#include <QPointer>

class HelpWindow;
class QWidget;

// Opens the help page for what the user is working in. Once it exists it answers F1 in every window.
// Pages, and the topics that they answer, lie in content/help (see HelpBook).
class QMHelpContext : public QObject {
public:
    static QMHelpContext& shared();

    // Names the topic of a window, or of a pane in it. The one nearest to the focus counts; a window
    // without any has its title as topic.
    static void setSecretIdentity(QWidget* widget, const QString& topic);

    // For Help buttons. False when the front window has no topic.
    bool onHelpbutton();
    void onHelpContents() { showTopic({}); }
    // The contents when no page answers the topic.
    void showTopic(const QString& topic);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QMHelpContext();

    QPointer<HelpWindow> m_window;
};
