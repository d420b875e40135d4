#pragma once

#include <QByteArray>
#include <QString>

// The passwords that the user gave for PDFs that need one to open, by the file's path. They are kept in
// memory only, for as long as the program runs; safe from any thread.
class PdfPasswords {
public:
    static void remember(const QString& path, const QByteArray& password);
    // Empty when none was given.
    static QByteArray of(const QString& path);
};
