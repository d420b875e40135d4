#pragma once

#include "desktop/shell/editing/ITermSource.h"
#include "services/FieldID.h"

#include <QScrollArea>

class EditedRecord;
class FieldView;
class QMImageItemView;
class QMLinkToPdfItemView;
class QMRefAutoCompleteText;
class QMRefItemCell;

namespace Quillmark {
struct ReferenceType;
}

// Shows an edited record as a column of titled rows, in the order of the Generic type, and follows it and the
// preferences by itself. Each field keeps its one row for good, shown or not, so another record or type costs
// only the texts that differ, and the caret stays where it is.
class QMRefItemTable : public QScrollArea, public ITermSource {
    Q_OBJECT

public:
    // The record must outlive the table.
    explicit QMRefItemTable(EditedRecord& record, QWidget* parent = nullptr);
    ~QMRefItemTable() override;

    // Those that show, from the top.
    const std::vector<QMRefItemCell*>& rows() const { return m_rows; }
    // Both are null unless the field's row shows, the second also unless it is one of text.
    QMRefItemCell* rowOf(Field field) const;
    QMRefAutoCompleteText* textOf(Field field) const;
    // These two need a record.
    QMLinkToPdfItemView& attachments() const { return *m_attachments; }
    QMImageItemView& figure() const { return *m_figure; }

    // That of the row that has the keyboard, or had it last; None when there is none.
    Field selectedField() const;
    // Gives the row the keyboard and scrolls to it. False when it doesn't show.
    bool selectRow(Field field, bool highlight = false);
    void selectFirstRow(bool highlight = false);
    // The offsets count UTF-16 units.
    bool selectRowUsingFieldID(Field field, int start, int length);

    CBasePtr<OVServices::IDatabase> termDatabase() const override;
    Field FieldIDForSelectedRow() const override { return selectedField(); }
    QString getEntireTextField() const override;
    void ReplaceSelectionWithText(const QString& text) override;

    // Shown, or on a tab behind another of a window that is shown, as the reference window's PDF.
    bool canBeShown() const;
    // Brings the tabs that it lies on to the front, where what it is to show the user is behind another.
    void bringToFront();

    // Marks the terms in one field, or in all for Field::AnyField.
    void enableSearchHighlight(const QStringList& terms, Field field);
    // Attaches the files that are dropped on a widget around the table too.
    void takeDropsOn(QWidget& widget);

signals:
    // The attachments' view added links: a drop, Paste or the editor's attaching.
    void pdfLinksAppended();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void createCells();
    void addRow(FieldView& view);
    FieldView& createView(Field field);
    void createRecordViews(bool anew);
    bool isShown(Field field, const Quillmark::ReferenceType& type) const;
    void applyFonts();
    void applyReadOnly();
    void applySearchHighlight();
    void onPreferenceChanged(const QString& key);
    void setSelectedRow(QMRefItemCell* row);
    void selectLastRow();
    void scrollToCaret();
    bool handleFileDrag(QObject& target, QDropEvent& event);

    EditedRecord& m_record;
    std::vector<QMRefItemCell*> m_cells; // One for each field, from the first record on.
    std::vector<QMRefItemCell*> m_rows;
    QMRefItemCell* m_selected = nullptr;
    QMLinkToPdfItemView* m_attachments = nullptr;
    QMImageItemView* m_figure = nullptr;
    QStringList m_searchTerms;
    Field m_searchField = Field::None;
};
