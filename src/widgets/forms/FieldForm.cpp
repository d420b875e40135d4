/*
 * Fills a dialog that has no layout yet with one labelled field and its buttons, and connects the
 * buttons to the dialog's result.
 */
#include "widgets/forms/FieldForm.h"

#include "widgets/forms/DefaultButton.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

void LayOutFieldForm(QDialog& dialog, const QString& label, QWidget* field)
{
    auto* form = new QFormLayout(&dialog);
    // The layout belongs to the dialog, so the field becomes the dialog's child, as the button box
    // does below.
    form->addRow(label, field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    MakeDefaultButton(*buttons->button(QDialogButtonBox::Ok));
    form->setSizeConstraint(QLayout::SetFixedSize);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
}
