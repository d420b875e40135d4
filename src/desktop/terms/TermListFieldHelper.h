#pragma once

#include "widgets/commands/Command.h"

class ILibraryWindow;
class ITermSource;

// The term lists of a library as the Tools menu and the field rows offer them: one entry for each of its
// first 31 lists, the one linked to the focused field marked, and the dialogs opened on them. The field is
// that of the term source around the widget with the keyboard, when that is one of this library's.
class TermListFieldHelper {
public:
    explicit TermListFieldHelper(ILibraryWindow& library) : m_library(library) {}

    // One disabled "No Term Lists Available" when there are none.
    std::vector<MenuEntry> termListEntries() const;
    // Among the first 31; 0 when no list is linked to the focused field.
    int indexTermsMenuBasedUponField() const;

    void OnToolsTermslistsSubmenuAction(int index) const;
    // On the list linked to the focused field.
    void openLinkedTermList() const { OnToolsTermslistsSubmenuAction(indexTermsMenuBasedUponField()); }
    void OnToolsDefineTermlists() const;
    void OnToolsLinkTermLists() const;

    // The source on the commands' way from the keyboard, if there is one, and the library it belongs to.
    static ITermSource* focusedSource();
    static ILibraryWindow* sourceLibrary();

private:
    void openTermLists(int index, int tab) const;

    ILibraryWindow& m_library;
};
