#pragma once

#include "citation/IRecordSet.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RecordListModel;

// A search field, a sortable list of records, a detail area and a status line. The dialog around it runs the
// searches and fills the detail area.
class RecordListPane : public QWidget {
    Q_OBJECT

public:
    RecordListPane(const QString& lastColumn, QWidget* detail);

    QLineEdit* searchField() const { return m_searchField; }
    QTableView* table() const { return m_table; }

    // Sorts the set as the list's header says and selects that row, or the last. Null shows none. `query`
    // is named over an empty set.
    void DisplayRecordSet(CBasePtr<WT::IRecordSet> records, const std::wstring& query = {}, int row = 0);
    CBasePtr<WT::IRecordSet> recordSet() const;

    int selectedCount() const;
    // In the order of the list, and no more than that many.
    std::vector<WT::RecordID> selectedRecords(int most) const;
    // When exactly one is.
    std::optional<WT::RecordID> selectedRecord() const;

signals:
    // Also, with an empty query, when the user clears the field.
    void searchRequested(const std::wstring& query);
    void selectionChanged();

private:
    void setUpTable();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onSelectionChanged();
    void selectByTyping(const QString& text);
    void updateCueBannerStatus();

    QLineEdit* m_searchField;
    QPushButton* m_find;
    QTableView* m_table;
    RecordListModel* m_model;
    QLabel* m_cueBanner;
    QLabel* m_recordCount;
    QLabel* m_library;
    std::wstring m_query;
};
