#pragma once

#include <QProcess>

#include <string>

// An X server of the test's own (Xvfb) on a display number that no other is using. It ends with the object.
class TestDisplay {
public:
    // Throws when no server comes up.
    TestDisplay();
    ~TestDisplay();

    // Such as ":2417".
    const std::string& name() const { return m_name; }

private:
    QProcess m_server;
    std::string m_name;
};
