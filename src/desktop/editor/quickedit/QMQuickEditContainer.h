#pragma once

#include <QWidget>

class EditedRecord;
class QMRefItemTable;

// The Quick Edit pane: the type above the field table, or above a message when there is no reference.
class QMQuickEditContainer : public QWidget {
    Q_OBJECT

public:
    // Takes the table over. Commands reach it wherever in the pane the keyboard is.
    QMQuickEditContainer(EditedRecord& record, QMRefItemTable& table);

signals:
    void shown();

protected:
    void showEvent(QShowEvent*) override { emit shown(); }
};
