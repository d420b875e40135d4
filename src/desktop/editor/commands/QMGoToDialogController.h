#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QMRefItemTable;

// A dialog, the Go To panel: finds text in one reference, field after field and round again. It searches the
// field table of the window that was last in front, and remembers what it has found until the program ends.
class QMGoToDialogController : public QDialog {
    Q_OBJECT

public:
    QMGoToDialogController();

    // The one that shows a reference in that window, on a tab behind another or not; null when there is none.
    static QMRefItemTable* tableIn(const QWidget* window);

    // Proposes the table's selected text, or else the last that was found.
    void showGoToDialog(QMRefItemTable& table);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void followFocus(const QWidget* focused);
    void setTable(QMRefItemTable* table);
    void updateNextButton();
    void onNextButton();
    bool findNext(const QString& text);

    QPointer<QMRefItemTable> m_table;
    QComboBox* m_text;
    QPushButton* m_next;
};
