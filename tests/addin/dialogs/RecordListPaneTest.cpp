#include "addin/dialogs/records/RecordListPane.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// As many rows as it is made with, each of the same reference.
class SameRows final : public CBaseObject<WT::IRecordSet> {
public:
    explicit SameRows(int count) : m_count(count) {}

    WT::RecordSetRow GetRow(int row) override
    {
        return {{static_cast<std::uint32_t>(row + 1)}, L"Smith", L"2001"};
    }
    std::vector<WT::RecordSetRow> GetRange(int firstRow, int lastRow) override
    {
        std::vector<WT::RecordSetRow> rows;
        for (int row = firstRow; row <= lastRow && row < m_count; ++row)
            rows.push_back(GetRow(row));
        return rows;
    }
    int Find(int, int, std::wstring_view) override { return -1; }
    void Sort(int, bool) override {}
    int GetCount() override { return m_count; }
    std::wstring GetDatabase(WT::RecordID) override { return L"Thesis"; }
    WT::Citation GetCitation(WT::RecordID) override { return {}; }
    std::vector<CStyledString> GetPreview(WT::RecordID) override { return {}; }
    WT::Figure GetFigure(WT::RecordID) override { return {}; }

private:
    int m_count;
};

} // namespace

// The status line counts what a search found with the separators of thousands, as every count shown does,
// where Find Citations said "12345 items in list".
TEST(RecordListPane, CountsTheRecordsAsEveryCountIsShown)
{
    RecordListPane pane("Library", new QWidget); // which takes the detail area over
    const auto countShown = [&pane] {
        for (const QLabel* label : pane.findChildren<QLabel*>()) {
            if (label->text().endsWith("in list"))
                return label->text().toStdString();
        }
        return std::string();
    };
    pane.DisplayRecordSet(CreateInstance<SameRows>(12345));
    EXPECT_EQ(countShown(), "12,345 items in list");
    pane.DisplayRecordSet(CreateInstance<SameRows>(1));
    EXPECT_EQ(countShown(), "1 item in list");
}

// At any size of text the list's headings show whole, where its columns were as wide in pixels as for text of
// the usual size and cut "Reference Type" to "Reference T".
TEST(RecordListPane, ItsHeadingsShowWholeAtALargeFont)
{
    for (const int pixels : {12, 40}) {
        QFont font = QApplication::font();
        font.setPixelSize(pixels);
        const auto restore = qScopeGuard([usual = QApplication::font()] { QApplication::setFont(usual); });
        QApplication::setFont(font);
        RecordListPane pane("Library", new QWidget);
        const QHeaderView& header = *pane.findChild<QTableView*>()->horizontalHeader();
        for (int column = 0; column + 1 < header.count(); ++column)
            EXPECT_GE(header.sectionSize(column), header.sectionSizeHint(column))
                << pixels << " "
                << header.model()->headerData(column, Qt::Horizontal).toString().toStdString();
    }
}
