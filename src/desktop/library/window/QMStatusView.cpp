#include "desktop/library/window/QMStatusView.h"

#include "desktop/shell/library/StatusProgress.h"
#include "foundation/text/QtText.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace {

constexpr int kIndicatorWidth = 140;

} // namespace

QMStatusView::QMStatusView(QWidget* parent)
    : QWidget(parent), m_text(new QLabel), m_indicator(new QProgressBar)
{
    m_text->setTextFormat(Qt::PlainText);
    m_indicator->setTextVisible(false);
    m_indicator->setFixedSize(kIndicatorWidth,
                              fontMetrics().height()); // So the status line keeps its height.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(m_text);
    layout->addWidget(m_indicator);
    hide();
}

void QMStatusView::follow(const StatusProgress& progress)
{
    using enum StatusProgress::Step;
    switch (progress.step) {
    case Begin: return beginProgress(progress.value, progress.maximum, ToQString(progress.text));
    case End: return hide();
    case Increment: return m_indicator->setValue(m_indicator->value() + 1);
    case Update: return m_indicator->setValue(progress.value);
    }
}

void QMStatusView::beginProgress(int minimum, int maximum, const QString& text)
{
    m_text->setText(text);
    if (minimum == maximum)
        m_indicator->setRange(0, 0);
    else
        m_indicator->setRange(minimum, maximum);
    m_indicator->setValue(m_indicator->minimum());
    show();
}
