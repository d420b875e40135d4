#pragma once

#include "desktop/pdf/pane/PdfNotesList.h"
#include "desktop/pdf/pane/PdfOutlineView.h"
#include "desktop/pdf/pane/PdfThumbnailView.h"

#include <QWidget>

class PdfView;
class QToolButton;
class QLabel;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class QToolBar;
class WrappingRow;

// The pane's widgets: the toolbar above, and below it either a message or the navigation column beside the
// pages. PDFContainerController drives them.
class PdfPaneView : public QWidget {
    Q_OBJECT

public:
    enum class Navigation { Thumbnails, Outline, Notes };

    explicit PdfPaneView(QWidget* parent = nullptr);

    QToolBar& toolbar() const { return *m_toolbar; }
    // The note tools, below the toolbar, in as many lines as the pane's width needs.
    QWidget& notesToolbar() const { return *m_notesToolbar; }
    WrappingRow& notesRow() const { return *m_notesRow; }
    PdfView& pdfView() const { return *m_pdfView; }
    PdfThumbnailView& thumbnails() const { return *m_thumbnails; }
    PdfOutlineView& outline() const { return *m_outline; }
    PdfNotesList& notesList() const { return *m_notesList; }
    QToolButton& navigationPopup() const { return *m_navPopup; }

    void showMessage(bool show);
    bool isShowingMessage() const;
    void setMessage(const QString& message);
    QString message() const;
    // A field for the password of a PDF that needs one, under the message, which tells passwordEntered.
    void askForPassword(bool ask);
    QLineEdit& passwordField() const { return *m_password; }
    void setNavigation(Navigation navigation);

signals:
    void passwordEntered(const QString& password);

private:
    void openNavigation();
    void keepNavigationWidth();

    QToolBar* m_toolbar;
    QWidget* m_notesToolbar;
    WrappingRow* m_notesRow;
    QStackedWidget* m_stack;
    QWidget* m_messagePage;
    QLabel* m_messageView;
    QWidget* m_passwordRow;
    QLineEdit* m_password;
    QSplitter* m_splitter;
    QToolButton* m_navPopup;
    QStackedWidget* m_tabNavView;
    PdfThumbnailView* m_thumbnails;
    PdfOutlineView* m_outline;
    PdfNotesList* m_notesList;
    PdfView* m_pdfView;
};
