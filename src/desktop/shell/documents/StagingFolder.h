#pragma once

#include "foundation/files/CPath.h"

#include <QTemporaryDir>

#include <functional>

// A hidden folder of a unique name, in which a library is made whole before it takes its place. It lies
// beside that place, so that putting the library there is a matter of renaming, and names that place, and
// keeps a second name of the library's file, before anything moves, so that a library whose file arrived
// without its data folder can be completed by whoever comes next: the next staging folder made there, or
// opening a library there, and only while the file there is the one sent. It goes when this does.
class StagingFolder {
public:
    explicit StagingFolder(const CPath& target);

    bool isValid() const { return m_folder.isValid(); }
    // A library's path in the folder.
    CPath library(const wchar_t* name) const;
    // Puts a library of this folder at the target, in place of any that is there. After a failure the
    // target is as it was.
    [[nodiscard]] bool install(const CPath& staged);

private:
    CPath m_target;
    QTemporaryDir m_folder;
};

// Has `make` create a library at the path that it is given, in a staging folder, and then puts that library
// at the target in place of whatever is there. `make` answers false once it has told the user why it failed;
// other failures are told here. Until the new library is whole the target stays as it was, also when the
// program is stopped on the way.
[[nodiscard]] bool MakeLibraryInPlace(const CPath& target, const std::function<bool(const CPath&)>& make);

// Finishes what a replacement of the library at `target` left when its program was stopped on the way: puts
// the former library back where the new one never arrived, and otherwise clears away the former library that
// the user gave up. Tells the user only when the library at the target is not the one that they asked for.
// What stopped programs left for any library of the folder is taken up as well: a new library whose file
// arrived without its data folder is completed, whether or not it replaced one, and one half made goes, as
// does the former library of one that arrived.
// Leaves alone what a program still running makes.
void FinishStoppedReplacement(const CPath& target);

// Whether this program or another has the library open, so that it mustn't be replaced: its window would go
// on with the file that it opened, and its log and index would be taken from under it.
bool IsLibraryInUse(const CPath& library);

// Tells the user that nothing could be written at the path.
void ReportCreateFailure(const CPath& path);
