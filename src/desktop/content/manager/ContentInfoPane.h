#pragma once

#include "desktop/content/files/ContentFiles.h"

#include <QTabWidget>

class QLabel;
class QTextBrowser;

// Tells about the selected content file and, for a style, shows sample references in it.
class ContentInfoPane : public QTabWidget {
public:
    explicit ContentInfoPane(ContentFiles& files);

    // Nothing is read or formatted while the pane is hidden.
    void setFile(std::optional<ContentFileInfo> file);

protected:
    void showEvent(QShowEvent*) override { showFile(); }

private:
    QWidget* createInfoView();
    void showFile();

    ContentFiles& m_files;
    std::optional<ContentFileInfo> m_file;
    QLabel *m_fileName, *m_basedOn, *m_category, *m_createdDate, *m_modifiedDate;
    QTextBrowser* m_comments;
    QTextBrowser* m_preview = nullptr;
};
