#pragma once

#include <QObject>
#include <QStringList>

#include <vector>

class PDFContainerController;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;

// The state of the pane's toolbar: zoom steps, the page field and its count, the find field, and the
// paperclip menu of the record's PDFs, whose first three items are its own.
class PDFToolbarController : public QObject {
    Q_OBJECT

public:
    static constexpr int kFirstPdfItem = 4;
    static constexpr int kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 400, 800, 1600, 2000};

    // `save` goes beside the paperclip.
    PDFToolbarController(QToolBar& toolbar, PDFContainerController& parent, QAction& save);

    // Percentages.
    void setZoom(double percent);
    void setAutoZoom(double percent);
    static double nextZoom(double percent);
    static double prevZoom(double percent);
    void setCurrentPage(int page);
    void setAutoCurrentPage(int page);
    void setEndPage(int count);
    void setFindTermStringValue(const QString& text);
    QString findTerm() const;
    void buildPaperclipMenu(const QStringList& names, const QStringList& paths);
    void updatePaperclipMenu();
    QMenu& paperclipMenu() const { return *m_paperClipMenu; }
    QToolButton& paperclip() const { return *m_paperClip; }

    QComboBox& zoomMenu() const { return *m_zoomMenu; }
    QLineEdit& jumpPage() const { return *m_jumpPage; }
    QLineEdit& findField() const { return *m_findTerm; }
    QLabel& endPage() const { return *m_endPage; }

private:
    void OnDisplayPDF(int index);

    PDFContainerController& m_parent;
    QComboBox* m_zoomMenu;
    QLineEdit* m_jumpPage;
    QLabel* m_endPage;
    QLineEdit* m_findTerm;
    QToolButton* m_paperClip;
    QMenu* m_paperClipMenu;
};
