#include "addin/dialogs/records/RecordPreview.h"

#include "foundation/text/QtText.h"
#include "widgets/styledtext/StyledTextDocument.h"

#include <QTextBlock>

#include <algorithm>

RecordPreview::RecordPreview()
{
    setReadOnly(true);
    setTabChangesFocus(true);
}

void RecordPreview::display(const std::vector<CStyledString>& parts)
{
    CStyledString text;
    // For each field, its label as shown and the number of lines of its value.
    std::vector<std::pair<std::wstring, int>> fields;
    for (std::size_t label = 0; label + 1 < parts.size(); label += 2) {
        const std::wstring& value = parts[label + 1].text();
        fields.emplace_back(parts[label].text() + L": ",
                            1 + static_cast<int>(std::ranges::count(value, L'\r')));
        text.AddStyledText(fields.back().first, {.face = Face::Bold});
        text += parts[label + 1];
        text += L'\r';
    }
    SetStyledText(*document(), text);

    // The second author, keyword or line of a value, and a value that wraps, go on under the value rather
    // than under the labels.
    QFont bold = document()->defaultFont();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    QTextBlock block = document()->begin();
    for (const auto& [label, lines] : fields) {
        const int indent = metrics.horizontalAdvance(ToQString(label));
        for (int line = 0; line < lines && block.isValid(); ++line, block = block.next()) {
            QTextBlockFormat format = block.blockFormat();
            format.setLeftMargin(indent);
            format.setTextIndent(line == 0 ? -indent : 0);
            QTextCursor(block).setBlockFormat(format);
        }
    }
    moveCursor(QTextCursor::Start);
}
