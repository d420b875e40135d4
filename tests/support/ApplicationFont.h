#pragma once

#include <QApplication>
#include <QFont>

// As a large font: the application's font is `pixelSize` pixels tall while the object lives, and the one
// before comes back after, even when a failed assertion ends the test early.
class ApplicationFont {
public:
    explicit ApplicationFont(int pixelSize) : m_usual(QApplication::font())
    {
        QFont font = m_usual;
        font.setPixelSize(pixelSize);
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(m_usual); }
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;

private:
    const QFont m_usual;
};
