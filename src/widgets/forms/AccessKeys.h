#pragma once

#include <QSet>
#include <QString>

class QWidget;

// Access keys for controls titled without them: each takes the first letter of one of its words that no
// title before it took, else another of its letters, else none.
class AccessKeys {
public:
    // Takes the key that `title` marks, if any, so that no other takes it.
    void take(const QString& title);
    // `title` with a key of its own marked; an "&" of it stands for itself.
    QString keyed(const QString& title);

    // Gives the controls of `page` that mark no key, a label of a field and a button, check box or radio
    // button, keys of their own as it first shows: none that its window's menu bar or shown controls mark.
    static void giveAsShown(QWidget& page);

private:
    QSet<QChar> m_taken;
};
