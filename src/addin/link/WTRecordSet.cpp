/*
 * Each method is a call on the record set that the application holds under the id in m_driver;
 * only the row count is kept here.
 */
#include "addin/link/WTRecordSet.h"

using Automation::kOut;
using Call = Automation::RecordSetCall;

WTRecordSet::~WTRecordSet()
{
    // Only a notice: a destructor should neither wait for a reply nor throw.
    m_driver.notify(Call::Release);
}

WT::RecordSetRow WTRecordSet::GetRow(int row)
{
    return m_driver.invoke(Call::GetRow, row, kOut).parameter<WT::RecordSetRow>(2);
}

std::vector<WT::RecordSetRow> WTRecordSet::GetRange(int firstRow, int lastRow)
{
    // Parameters are numbered from 1 and kOut takes a number too: after firstRow and lastRow it is
    // the third.
    return m_driver.invoke(Call::GetRange, firstRow, lastRow, kOut)
        .parameter<std::vector<WT::RecordSetRow>>(3);
}

int WTRecordSet::Find(int startRow, int column, std::wstring_view text)
{
    return m_driver.invoke(Call::Find, startRow, column, text).result<int>();
}

void WTRecordSet::Sort(int column, bool ascending)
{
    m_driver.invoke(Call::Sort, column, ascending);
}

int WTRecordSet::GetCount()
{
    // If the call throws, m_count stays empty and the next caller asks again.
    if (!m_count)
        m_count = m_driver.invoke(Call::GetCount).result<int>();
    return *m_count;
}

std::wstring WTRecordSet::GetDatabase(WT::RecordID id)
{
    return m_driver.invoke(Call::GetDatabase, id).result<std::wstring>();
}

WT::Citation WTRecordSet::GetCitation(WT::RecordID id)
{
    return m_driver.invoke(Call::GetCitation, id, kOut).parameter<WT::Citation>(2);
}

std::vector<CStyledString> WTRecordSet::GetPreview(WT::RecordID id)
{
    return m_driver.invoke(Call::GetPreview, id, kOut).parameter<std::vector<CStyledString>>(2);
}

WT::Figure WTRecordSet::GetFigure(WT::RecordID id)
{
    return m_driver.invoke(Call::GetFigure, id, kOut).parameter<WT::Figure>(2);
}
