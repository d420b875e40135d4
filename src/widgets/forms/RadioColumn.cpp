#include "widgets/forms/RadioColumn.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

QButtonGroup* MakeRadioColumn(const QStringList& titles, QWidget*& column)
{
    column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins({});
    auto* buttons = new QButtonGroup(column);
    for (int position = 0; position < titles.size(); ++position) {
        auto* button = new QRadioButton(titles[position]);
        buttons->addButton(button, position);
        layout->addWidget(button);
    }
    return buttons;
}
