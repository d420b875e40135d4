#pragma once

#include <QStringList>

namespace Platform {
class PreferenceDomain;
}

namespace Customizer {

// What the user told the customizer about word processors: the programs located by hand and the startup
// folders chosen for them, as location records, in a settings file of its own that later runs read.
class Breadcrumbs {
public:
    Breadcrumbs();

    QStringList words() const;
    // Replaces the records of the same program, or adds one.
    void addWordCrumb(const QString& record);
    void deleteWordCrumb(int index);
    // The index of the record equal to this one, ignoring case; -1 when there is none.
    int find(const QString& record) const;

private:
    void save(const QStringList& words);

    Platform::PreferenceDomain& m_file;
};

} // namespace Customizer
