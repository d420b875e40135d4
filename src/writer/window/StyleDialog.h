#pragma once

#include "writer/objects/OpenDocument.h"

#include <QDialog>

class QCheckBox;
class QFormLayout;
class QLabel;
class QListWidget;

namespace Writer {

// Lists a document's paragraph styles, to change them and to apply one to the selection. Nothing happens to
// the document until the dialog is accepted; then it is one undo step.
class StyleDialog : public QDialog {
public:
    StyleDialog(OpenDocumentPtr document, QWidget* parent);

private:
    QFormLayout* createForm();
    QCheckBox* addFace(std::string_view title, std::optional<bool> CharacterFormat::* member);
    void addLength(QFormLayout& form, std::string_view title, double least,
                   std::optional<float> ParagraphFormat::* member);
    const Style& chosen() const;
    // The chosen style's formats with every member set.
    Style shown() const;
    void change(const CharacterFormat& characters, const ParagraphFormat& paragraph);
    void load();
    void showSample();
    void store(bool applies);

    OpenDocumentPtr m_document;
    std::vector<const Style*> m_styles;
    std::map<const Style*, Style> m_changed;
    std::vector<std::function<void(const Style&)>> m_loaders;
    QListWidget* m_list;
    QLabel* m_sample;
    bool m_isLoading = false;
};

} // namespace Writer
