#pragma once

#include "sharedkit/HelpBook.h"

#include <QWidget>

class QTextBrowser;

// Shows the pages of a help book, with a way back and to the contents.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    HelpWindow(HelpBook book, QWidget* parent);

    // Also brings the window to the front.
    void showTopic(const QString& topic);

private:
    void showPage(const QString& page);
    // Scrolls the page to the section of that heading, if it has one.
    void showSection(const QString& heading);

    HelpBook m_book;
    QTextBrowser* m_browser;
};
