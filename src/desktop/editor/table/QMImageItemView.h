#pragma once

#include "desktop/editor/table/FieldView.h"
#include "foundation/image/COVImage.h"
#include "foundation/text/CStyledString.h"

#include <QWidget>

// The view of the Figure field: the picture's thumbnail.
class QMImageItemView : public QWidget, public FieldView {
    Q_OBJECT

public:
    explicit QMImageItemView(EditedRecord& record);

    // Both ask before they replace a figure. The first lets the user choose the file.
    bool insertImage();
    bool insertImageFromFiles(const std::vector<CPath>& files);
    void openImage();

    QWidget& widget() override { return *this; }
    void reload(bool anew) override;

signals:
    void jumpToFirstRow();
    void jumpToLastRow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool canAcceptImages(std::size_t count);
    bool insert(const CPath& file);

    CStyledString m_key;
    Orvane::COVImage m_image;
};
