#pragma once

#include "desktop/styleeditor/pages/StylePage.h"
#include "desktop/styleeditor/pages/StyleSortOrders.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;

// The order of the works within a citation, or of the bibliography: a few fixed orders and one of the
// user's own, of up to five fields and a language, chosen in the Sort Options dialog. The page keeps its own
// order across visits, so that choosing a fixed order and the own one again doesn't lose it, until the style
// is read again.
class StyleSortPage : public StylePage {
public:
    enum class Part { Citation, Bibliography };

    explicit StyleSortPage(Part part);

    void LoadData(StyleEditorDocument& document) override;
    void StoreData(StyleEditorDocument& document) override;
    void styleReread() override;
    void UpdateControlStates();

    static constexpr int kCustomRow = StyleSortOrders::kCustomRow;

private:
    Orvane::StyleSortRec& sortOf(StyleEditorDocument& document) const;
    StyleSortOrders::Part sortPart() const;
    void doSortDialog();

    Part m_part;
    QButtonGroup* m_nSortOrder;
    QCheckBox* m_bSortEdited = nullptr;
    QLabel* m_sortText;
    QPushButton* m_sortOptions;
    SortSpec m_SortSpec; // Global fields.
};
