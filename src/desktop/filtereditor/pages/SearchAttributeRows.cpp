/*
 * Converts between the stored search fields of a connection and grid rows of seven cells. Load
 * joins name and suffix into the first cell and spreads the attribute text over the other six with
 * Parse; Store reverses this with Format. The stored list has no count: it ends at the first row
 * whose three parameters are all empty, so Store must write rows without gaps and clear old ones.
 */
#include "desktop/filtereditor/pages/SearchAttributeRows.h"

namespace SearchAttributeRows {

namespace {

using Quillmark::FilterParameter;

constexpr int kColumns = 7; // The field, then the six attributes.

bool isStored(const FilterEditorDocument& document, std::uint32_t row)
{
    return !document.GetParam(FilterParameter::SearchFieldName, row).isEmpty() ||
           !document.GetParam(FilterParameter::SearchFieldSuffix, row).isEmpty() ||
           !document.GetParam(FilterParameter::SearchAttributes, row).isEmpty();
}

} // namespace

// In "/1/4/2//3/", type 1 gets "4" and reading resumes at the slash before 2. Type 2 then gets an
// empty value, because the next slash follows at once and also begins type 3.
Attributes Parse(const QString& text)
{
    Attributes attributes;
    qsizetype position = 0;
    while (true) {
        const qsizetype a = text.indexOf('/', position);
        if (a < 0)
            break;
        const qsizetype b = text.indexOf('/', a + 1);
        const QString type = text.mid(a + 1, b < 0 ? -1 : b - a - 1);
        QString value;
        qsizetype d = -1;
        if (b >= 0) {
            // Of a doubled slash, as "/1/4//2/3", the second begins the next pair: an empty type reads an
            // empty value between the two, and the reading goes on from the second.
            const qsizetype c = text.indexOf('/', b - 1);
            d = text.indexOf('/', c + 1);
            value = text.mid(c + 1, d < 0 ? -1 : d - c - 1);
        }
        // Other types are skipped together with their value, and reading continues behind them.
        if (type.size() == 1 && type[0] >= u'1' && type[0] <= u'6')
            attributes[type[0].unicode() - u'1'] = value;
        if (b < 0 || d < 0)
            break;
        position = d;
    }
    return attributes;
}

QString Format(const Attributes& attributes)
{
    QString text;
    for (int type = 0; type < static_cast<int>(attributes.size()); ++type)
        text += QString("/%1/").arg(type + 1) + attributes[type];
    return text;
}

std::vector<QStringList> Load(const FilterEditorDocument& document)
{
    std::vector<QStringList> rows;
    for (std::uint32_t row = 0; isStored(document, row); ++row) {
        const QString name = document.GetParam(FilterParameter::SearchFieldName, row);
        const QString suffix = document.GetParam(FilterParameter::SearchFieldSuffix, row);
        // A row with neither name nor suffix, kept for its attributes, becomes "*". The cell is
        // then not empty, so Store doesn't drop the row.
        QStringList cells{suffix.isEmpty() && !name.isEmpty() ? name : name + '*' + suffix};
        for (const QString& value : Parse(document.GetParam(FilterParameter::SearchAttributes, row)))
            cells << value;
        rows.push_back(cells);
    }
    if (rows.empty())
        rows.push_back(QStringList(QList<QString>(kColumns)));
    return rows;
}

void Store(FilterEditorDocument& document, std::vector<QStringList>& rows)
{
    // Also the stored rows beyond the grid's, which the user has cut.
    for (std::uint32_t row = 0; row < rows.size() || isStored(document, row); ++row) {
        // Clearing comes before writing, or leftovers of a longer list would be loaded as rows
        // again.
        for (const auto id : {FilterParameter::SearchFieldName, FilterParameter::SearchFieldSuffix,
                              FilterParameter::SearchAttributes})
            document.SetParam(id, {}, row);
    }
    // Closes the gaps in the caller's rows too, so the grid and the stored row numbers agree.
    std::erase_if(rows, [](const QStringList& row) { return row.value(0).isEmpty(); });
    if (rows.empty()) {
        rows.push_back(QStringList(QList<QString>(kColumns)));
        return;
    }
    for (std::uint32_t row = 0; row < rows.size(); ++row) {
        const QString& field = rows[row][0];
        // The first star splits the cell: "a*b*c" gives the name "a" and the suffix "b*c".
        const qsizetype star = field.indexOf('*');
        document.SetParam(FilterParameter::SearchFieldName, star < 0 ? field : field.left(star), row);
        document.SetParam(FilterParameter::SearchFieldSuffix, star < 0 ? QString() : field.mid(star + 1),
                          row);
        Attributes attributes;
        for (int type = 0; type < static_cast<int>(attributes.size()); ++type)
            attributes[type] = rows[row].value(type + 1);
        document.SetParam(FilterParameter::SearchAttributes, Format(attributes), row);
    }
}

} // namespace SearchAttributeRows
