#pragma once

#include "desktop/editor/table/FieldView.h"
#include "foundation/files/CPath.h"
#include "foundation/text/CStyledString.h"

#include <QListWidget>

// The view of the File Attachments field: an icon for each link, in as many lines as the width needs.
class QMLinkToPdfItemView : public QListWidget, public FieldView {
    Q_OBJECT

public:
    explicit QMLinkToPdfItemView(EditedRecord& record);

    bool appendPdfLinks(const std::vector<CPath>& files);
    // Opens the selected ones, or else the first.
    void launchSelectedItems();

    // The indexes of links, ascending.
    std::vector<int> getSelectedItems() const;
    // The one that is selected, or the only one.
    std::optional<int> getSingleSelectedItem() const;
    // The one that is selected, or the first when none is.
    std::optional<int> getPdfToSave() const;

    QWidget& widget() override { return *this; }
    void reload(bool anew) override;
    void selectContents(bool all) override;

signals:
    // appendPdfLinks added some, as a drop, Paste or the editor's attaching do.
    void linksAppended();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void deleteSelectedItems();
    void adjustGridLayout();

    CStyledString m_links;
};
