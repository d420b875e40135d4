#pragma once

#include <QTableView>

// A list of rows with our keyboard behaviour: Tab moves the focus on, Home and End scroll without changing
// the selection, an arrow key selects a row when none is, and typing does nothing unless whoever hears
// didHandleKeyDown makes it.
class QMKeyFriendlyTable : public QTableView {
    Q_OBJECT

public:
    explicit QMKeyFriendlyTable(QWidget* parent = nullptr);

    void keyboardSearch(const QString&) override {}

signals:
    void didHandleKeyDown(const QKeyEvent& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool selectsCurrentRow(const QKeyEvent& event) const;
    void selectCurrentRow();
    void fitRowsToFont();
};
