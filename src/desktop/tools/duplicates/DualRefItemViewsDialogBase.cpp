#include "desktop/tools/duplicates/DualRefItemViewsDialogBase.h"

#include "desktop/editor/table/QMRefItemCell.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "foundation/failure/Alert.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/strings/LocalString.h"
#include "gateway/Accessors.h"
#include "gateway/FieldNames.h"
#include "services/IDatabaseService.h"
#include "services/IRecordListExtension.h"
#include "widgets/frames/WindowFrame.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>

DualRefItemViewsDialogBase::DualRefItemViewsDialogBase(const RecordId& left, const RecordId& right,
                                                       std::vector<Field> differences, QWidget* parent)
    : QDialog(parent), m_differences(std::move(differences))
{
    auto* layout = new QHBoxLayout;
    const RecordId ids[] = {left, right};
    for (const Side side : {Left, Right}) {
        m_records[side] = std::make_unique<EditedRecord>();
        m_records[side]->load(ids[side]);
        m_tables[side] = new QMRefItemTable(*m_records[side]);
        m_tables[side]->setObjectName(side == Left ? "leftTable" : "rightTable");
        m_headers[side] = new QVBoxLayout;
        auto* column = new QVBoxLayout;
        column->addLayout(m_headers[side]);
        column->addWidget(m_tables[side], 1);
        layout->addLayout(column, 1);
    }
    m_layout = layout;
    for (const Side side : {Left, Right})
        m_tables[side]->widget()->installEventFilter(this);
    // Each follows the other; setting the value that a bar has already sends nothing, so they don't loop.
    QScrollBar* bars[] = {m_tables[Left]->verticalScrollBar(), m_tables[Right]->verticalScrollBar()};
    connect(bars[0], &QScrollBar::valueChanged, bars[1], &QScrollBar::setValue);
    connect(bars[1], &QScrollBar::valueChanged, bars[0], &QScrollBar::setValue);
    // As wide as that many of the font's characters and as tall as that many of its lines, where the screen
    // has room: the size it had at the usual font.
    ResizeWithinScreen(*this, {fontMetrics().averageCharWidth() * 140, fontMetrics().lineSpacing() * 38});
}

bool DualRefItemViewsDialogBase::eventFilter(QObject* watched, QEvent* event)
{
    // Their texts change the rows' heights, and so does a width that wraps them otherwise.
    if ((event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) &&
        (watched == m_tables[Left]->widget() || watched == m_tables[Right]->widget()))
        alignRows();
    return QDialog::eventFilter(watched, event);
}

// The tables scroll together, so a field's rows are as tall on both sides, whichever needs more: else a row
// of four authors beside one of one would put the fields below it beside others.
void DualRefItemViewsDialogBase::alignRows()
{
    const auto natural = [](const QMRefItemCell& cell) {
        return cell.hasHeightForWidth() && cell.width() > 0 ? cell.heightForWidth(cell.width())
                                                            : cell.sizeHint().height();
    };
    for (const Side side : {Left, Right}) {
        for (QMRefItemCell* row : m_tables[side]->rows()) {
            const QMRefItemCell* beside = m_tables[1 - side]->rowOf(row->fieldID());
            const int height = beside ? std::max(natural(*row), natural(*beside)) : 0;
            // The room that the other side's row needs stays below the field, not around its title.
            row->layout()->setAlignment(Qt::AlignTop);
            if (row->minimumHeight() != height)
                row->setMinimumHeight(height);
        }
    }
}

void DualRefItemViewsDialogBase::markDifferences()
{
    if (m_differences.empty())
        return;
    for (const Side side : {Left, Right}) {
        for (const Field field : m_differences) {
            if (QMRefItemCell* row = m_tables[side]->rowOf(field))
                row->setHighlight(true);
        }
    }
    m_tables[Left]->selectRow(m_differences.front());
}

bool DualRefItemViewsDialogBase::keep(Side side)
{
    EditedRecord& kept = *m_records[side];
    if (QMRecord(kept.record()).IsEmpty()) {
        PresentAlert({.kind = Alert::Kind::Warning,
                      .text = wLocalString("IDS_CANNOT_SAVE_EMPTY_REF"),
                      .parent = this});
        return false;
    }
    if (kept.recordChanged())
        kept.store();
    return true;
}

QString DualRefItemViewsDialogBase::citationHeader(const RecordId& id)
{
    std::string text;
    if (GetRecordListExtension()->GetTemporaryCitations(
            *GetDatabaseService()->CreateRecordList(std::span(&id, 1)), text) != Status::Ok)
        return {};
    const std::size_t open = Common::Preferences::strOpenExpr.utf8().size();
    const std::size_t close = Common::Preferences::strCloseExpr.utf8().size();
    return text.size() < open + close ? QString()
                                      : QString::fromStdString(text.substr(open, text.size() - open - close));
}

QString DualRefItemViewsDialogBase::referenceTypeName(const QMRecord& record)
{
    const auto types = GetRefTypeService();
    const Quillmark::ReferenceType* type =
        types ? types->GetReferenceType(getReferenceTypeId(record)) : nullptr;
    return type ? QString::fromStdString(type->name) : QString();
}

QString DualRefItemViewsDialogBase::timestamps(const QMRecord& record)
{
    const auto date = [](std::int64_t seconds) {
        return QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds).date(), QLocale::ShortFormat);
    };
    // Each date with its label, unbroken: where the line has no room for both, the second goes under the
    // first.
    const auto unbroken = [](const QString& text) { return QString(text).replace(' ', QChar::Nbsp); };
    const auto [added, updated] = record.GetTimestamps();
    QString text;
    const auto add = [&](const char* key, std::int64_t seconds) {
        const QString label = qLocalString(key);
        const QString words = label.trimmed();
        text += label.left(label.indexOf(words)) + unbroken(words + ' ' + date(seconds));
    };
    if (added != 0)
        add("IDS_REF_TIMESTAMP_ADDED", added);
    if (updated != 0)
        add(added != 0 ? "IDS_REF_TIMESTAMP_UPDATED" : "IDS_REF_TIMESTAMP_UPDATED_NOADDED", updated);
    return text;
}
