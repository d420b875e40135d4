#pragma once

#include "desktop/files/CompressedLibrary.h"

#include <QDialog>

class ILibraryWindow;
class QComboBox;
class QRadioButton;

// A dialog that asks which references go into a compressed library, whether with their files, and whether to
// mail it.
class CompressRecsDlgController : public QDialog {
public:
    explicit CompressRecsDlgController(ILibraryWindow& library);

    CompressionChoice choice() const;
    bool emailCompressedLibrary() const;

private:
    void addGroupSets();

    ILibraryWindow& m_library;
    CBasePtr<OVServices::IRecordList> m_selection; // As it was when the dialog opened.
    QRadioButton *m_email, *m_withoutAttachments, *m_selected, *m_group;
    QComboBox* m_userGroupsPopup;
};
