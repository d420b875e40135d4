#pragma once

#include "desktop/shell/windows/AppWindow.h"
#include "foundation/record/QMRecord.h"

#include <array>

class EditedRecord;
class QLabel;
class QTabWidget;
class QMRefItemTable;

// The window in which one reference is edited: toolbar, type, field table, and its dates below.
// ReferenceWindowController says what it does.
class QMReferenceWindow : public AppWindow {
    Q_OBJECT

public:
    // Takes the table over. Commands reach it wherever in the window the keyboard is.
    QMReferenceWindow(EditedRecord& record, QMRefItemTable& table);

    const QString& title() const { return m_title; }
    void setTitle(QString title);
    void setStatusBarTimestamps(QMRecord::Timestamps timestamps);
    // The toolbar offers the opposite.
    void updateReadStatusButton(bool isRead);
    // Puts the reference and the pane on tabs of their own. Takes the pane over; the commands that it doesn't
    // handle go to the table, so that they act on the reference with either tab in front.
    void addPdfPane(QWidget& pane);
    void setPdfTitle(const QString& title);
    void showPdfPane(bool show);
    bool showsPdfPane() const;

signals:
    // The window stays open unless the event is accepted.
    void closeRequested(QCloseEvent& event);
    // It has become the active window, or stopped being it.
    void activated();
    void deactivated();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showToolbarType(bool show);
    void fitTimestamps();

    QString m_title;
    QLabel* m_timestamps;
    QString m_added, m_updated; // The dates that it shows.
    bool m_shown = false;
    int m_aroundTimestamps = 0; // The status line's margins and size grip.
    QToolBar* m_toolbar;
    std::array<QAction*, 2> m_toolbarType; // and the separator after it
    QMRefItemTable& m_table;
    QTabWidget* m_tabs = nullptr;
};
