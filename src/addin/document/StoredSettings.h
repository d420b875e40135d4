#pragma once

#include "addin/document/DocumentVariable.h"

namespace WT {

class ReferenceLists;

// What the add-in keeps in the variables of one document.
class StoredSettings {
public:
    StoredSettings(const Word::DocumentPtr& document, ReferenceLists& lists);

    bool HasLayoutSpec() const { return m_layoutVariable.Exists(); }
    // Until one is stored, it follows the preferences and the place where the bibliography will stand.
    LayoutSpec GetLayoutSpec();
    // Its title also becomes that of new documents.
    void UpdateLayoutSpec(const LayoutSpec& layout);

    // Until they are stored, those of the preferences.
    LiveFormatSpec GetLiveFormatSpec();
    void UpdateLiveFormatSpec(const LiveFormatSpec& liveFormat);
    // Having them stored marks the document as one that the add-in looks after.
    bool IsInkwDocument() const { return m_liveFormatVariable.Exists(); }
    void SetInkwDocument();

    bool LiveFormattingEnabled();
    // The online library is asked nothing behind the user's back: its documents are formatted on command.
    bool ScanUnformattedEnabled() { return scansFor(GetLiveFormatSpec().ScanUnformatted); }
    bool ScanChangesEnabled() { return scansFor(GetLiveFormatSpec().ScanChanges); }
    void SuspendBackgroundScanning() { setSuspended(true); }
    void ResumeBackgroundScanning() { setSuspended(false); }
    // Leaves the document as one that the add-in never looked after, for a copy that goes to others.
    void RemoveAll();

    StoredSetting<LibraryKeysSpec> libraryKeyMap;
    // The categories and heading styles that the output style brought along.
    StoredSetting<ReferenceGroupsSpec> defaultReferenceGroups;
    StoredSetting<DefaultCategoryHeadingStylesSpec> defaultCategoryHeadingStyles;
    // The user's own categories.
    StoredSetting<ReferenceGroupsSpec> customReferenceGroups;
    // There while citations stand in footnotes that were made for them: a style that cites in the text takes
    // them back into it.
    DocumentVariable notesMadeForCitations;

private:
    void setSuspended(bool suspended);
    bool scansFor(bool scan);
    void completeLayout(LayoutSpec& layout);

    Word::DocumentPtr m_document;
    ReferenceLists& m_lists;
    DocumentVariable m_layoutVariable;
    DocumentVariable m_liveFormatVariable;
    std::optional<LayoutSpec> m_layout;
    std::optional<LiveFormatSpec> m_liveFormat;
};

} // namespace WT
