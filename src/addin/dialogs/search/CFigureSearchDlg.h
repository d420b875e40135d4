#pragma once

#include "addin/dialogs/search/CSearchDlg.h"

#include <QPixmap>

class FigureView;

// Find Figures: the user picks among the records that have a figure or table.
class CFigureSearchDlg : public CSearchDlg {
public:
    CFigureSearchDlg();

    // After Ok, in the order of the list.
    const std::vector<WT::Figure>& figures() const { return m_figures; }

private:
    explicit CFigureSearchDlg(FigureView* view);

    void showDetail(WT::IRecordSet* records, std::optional<WT::RecordID> id) override;
    bool SaveDialogData() override;

    FigureView* m_view;
    std::vector<WT::Figure> m_figures;
};

// What Find Figures shows of a figure's file: the picture; for a file that is none, the thumbnail that the
// desktop has made of it as it is now; else the icon of its kind. Nothing without a file.
QPixmap FigureImageForPathname(const std::wstring& path);
