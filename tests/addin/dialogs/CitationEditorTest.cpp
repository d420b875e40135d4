#include "addin/dialogs/citations/CitationEditor.h"

#include <QFormLayout>
#include <QLabel>

#include <gtest/gtest.h>

// Each row's label is as dim as its field: a reference's citation leaves its note's row dim, and a text note
// every row but its note's, where the labels stayed lit beside fields that took no typing.
TEST(CitationEditor, ARowsLabelIsAsDimAsItsField)
{
    CitationEditor editor;
    const auto* form = editor.findChild<QFormLayout*>();
    ASSERT_TRUE(form);
    const auto lit = [form](const QString& title) -> std::pair<bool, bool> {
        for (int row = 0; row < form->rowCount(); ++row) {
            const auto* label =
                qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)
                                          ? form->itemAt(row, QFormLayout::LabelRole)->widget()
                                          : nullptr);
            if (label && label->text().remove('&') == title)
                return {label->isEnabled(), form->itemAt(row, QFormLayout::FieldRole)->widget()->isEnabled()};
        }
        ADD_FAILURE() << "No row " << title.toStdString();
        return {};
    };
    WT::Citation cited;
    cited.Pages = L"12";
    editor.display(&cited);
    EXPECT_EQ(lit("Note:"), std::pair(false, false));
    EXPECT_EQ(lit("Pages:"), std::pair(true, true));
    EXPECT_EQ(lit("Formatting:"), std::pair(true, true));

    WT::Citation note;
    note.Note = L"Read this first.";
    editor.display(&note);
    EXPECT_EQ(lit("Note:"), std::pair(true, true));
    EXPECT_EQ(lit("Pages:"), std::pair(false, false));
    EXPECT_EQ(lit("Formatting:"), std::pair(false, false));
}
