#pragma once

#include <QString>

namespace Customizer {

// A word processor's program, one of its startup folders and its major version, kept as the text
// "PROGRAM|||FOLDER|||VERSION". A text without "|||" names a program alone.
struct WordLocation {
    QString word;
    QString startup;
    QString version;

    static WordLocation parse(const QString& record);
    QString record() const;
    // Equal ignoring case, as records are compared.
    static bool same(const QString& one, const QString& other)
    {
        return one.compare(other, Qt::CaseInsensitive) == 0;
    }
};

} // namespace Customizer
