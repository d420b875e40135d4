#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

// What the dialogs that define a group share: the name above, the buttons below, and a height that follows
// the rows between them.
class GroupEditorDialog : public QDialog {
    Q_OBJECT

public:
    // As typed.
    std::wstring groupName() const;

protected:
    // The title is also the help topic.
    GroupEditorDialog(const char* title, QWidget* parent);

    // Call first: puts the widgets below the name, and the buttons below them.
    void setContents(std::initializer_list<QWidget*> contents);
    QWidget* nameField() const;
    void setGroupName(const std::wstring& name);
    void setOkTitle(const QString& title);

    virtual bool isDefinitionValid() const = 0;
    // Call when the answer to that may have changed.
    void updateButtons();

    bool event(QEvent* event) override;

private:
    bool validateGroupName() const;

    QVBoxLayout* m_layout;
    QLineEdit* m_name;
    QPushButton* m_ok = nullptr;
};
