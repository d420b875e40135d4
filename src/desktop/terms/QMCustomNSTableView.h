#pragma once

#include <QElapsedTimer>
#include <QTableView>

#include <span>

// The table view of terms in the term lists' window: typed keys gather into a text to find, for as long as
// they come less than 0.75 s apart, and the edit keys and the context menu ask the window to copy, cut, paste
// or delete terms.
class QMCustomNSTableView : public QTableView {
    Q_OBJECT

public:
    explicit QMCustomNSTableView(QWidget* parent = nullptr);

    const QString& groupKeys() const { return m_groupKeys; }
    // Whether the rows may change; the window says so.
    void setEditable(bool editable) { m_editable = editable; }

    void keyboardSearch(const QString& search) override;
    // What the cells of a column need in the rows given, as resizeColumnToContents measures each.
    int widthOfRows(int column, std::span<const int> rows);

signals:
    void keyDownNotification(const QString& text);
    void copyNotification();
    // Copy, then Delete once the copy is made.
    void cutNotification();
    void deleteNotification();
    void pasteNotification();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool hasSelection() const;
    void toggleSelectAll();

    QString m_groupKeys;
    QElapsedTimer m_sinceLastKey;
    bool m_editable = true;
};
