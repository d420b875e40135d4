/*
 * Shows the controller's search in the pane and carries the user's edits back. An edit in the rows
 * goes to the controller through pullSpec, and a change of page comes the other way through
 * updateSearchStatus. Title, scope and Search button are refreshed by updateButtons from the
 * controller and its source, also when the source's activity changes. A newly chosen scope is
 * first converted by the source and then shown in the rows.
 */
#include "desktop/search/pane/SearchTableController.h"

#include "desktop/search/CSearchController.h"
#include "foundation/failure/StatusError.h"
#include "foundation/strings/LocalString.h"
#include "sharedkit/QMHelpContext.h"
#include "widgets/Icons.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/forms/ElidingLabel.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace {

constexpr Command kConvertToSmartGroup{"search.convertToSmartGroup", "Convert to Smart &Group"};
constexpr Command kPauseResume{"search.pauseResume", "IDS_SEARCH_CONTROLLER_PAUSE"};

constexpr QMargins kMargins{8, 6, 8, 6};

} // namespace

SearchTableController::SearchTableController(CSearchController& controller)
    : m_controller(controller),
      m_title(new ElidingLabel),
      m_searchWhat(new ChoicePopup<SearchScope>(qLocalString("Search scope"))),
      m_search(new QPushButton(LoadIcon("edit-find"), {}))
{
    QMHelpContext::setSecretIdentity(this, "Search");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    // A group's long name must not widen the window: it is cut short, whole in the title's tooltip.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_searchWhat->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* header = new QHBoxLayout;
    header->addWidget(m_title, 1);
    header->addWidget(m_searchWhat);
    // Index 0 puts the header above what the base class has laid out. The cast relies on that
    // class using a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertLayout(0, header);
    layout()->setContentsMargins(kMargins);
    footer().addWidget(m_search);
    setControlAbove(m_searchWhat);

    connect(this, &SearchTableController::changed, this, &SearchTableController::pullSpec);
    // An exception must not pass out of a slot into Qt, so a failure to convert the search is
    // reported here.
    connect(m_searchWhat, &QComboBox::currentIndexChanged, this,
            [this] { RunReportingFailures([this] { searchScopeChanged(); }); });
    connect(m_search, &QPushButton::clicked, this, &SearchTableController::search);
    connect(&controller, &CSearchController::pageChanged, this, &SearchTableController::updateSearchStatus);
    connect(&controller, &CSearchController::activityChanged, this, &SearchTableController::updateButtons);
    handleCommands();
    // No signal has come yet for the page that is already there, so it is shown by hand.
    updateSearchStatus();
}

void SearchTableController::keyPressEvent(QKeyEvent* event)
{
    // Return typed in a FieldPlayingTV also gets here, as that field ignores the key and Qt passes
    // it on to the parents.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        search();
    else
        SearchTableBaseController::keyPressEvent(event);
}

void SearchTableController::handleCommands()
{
    optionsMenu().insert(optionsMenu().end(), {"-", kConvertToSmartGroup, kPauseResume});
    CommandTarget& target = CommandTarget::of(this);
    target.handle(
        kConvertToSmartGroup, [this] { m_controller.ConvertToSmartGroup(); },
        [this] { return m_controller.CanConvertToSmartGroup(); });
    target.handle(
        kPauseResume, [this] { m_controller.OnPauseResume(); },
        [this](CommandState& state) {
            const auto activity = m_controller.source().activity();
            // An idle source hides the command as well as disabling it. In any other state it
            // shows, with its own title unless the search is paused.
            state.enabled = state.visible = activity != ISearchSource::Activity::Idle;
            if (activity == ISearchSource::Activity::Paused)
                state.title = qLocalString("IDS_SEARCH_CONTROLLER_RESUME");
        });
}

void SearchTableController::updateSearchStatus()
{
    pushSpec(m_controller.source(), m_controller.GetSearchSpec());
}

void SearchTableController::pullSpec()
{
    // The controller must have the new search before updateButtons, which asks it for the scope,
    // the caption and whether it can search.
    m_controller.SetSearchSpec(searchSpec());
    updateButtons();
}

void SearchTableController::searchScopeChanged()
{
    // Taken from the rows as they stand. The new scope goes in before the conversion, so that the
    // source converts for that scope, and pushSpec then shows the result.
    SearchSpec spec = searchSpec();
    SetScope(spec, m_searchWhat->chosen().id);
    m_controller.source().ConvertSearchSpec(spec);
    pushSpec(m_controller.source(), spec);
}

void SearchTableController::updateButtons()
{
    const ISearchSource& source = m_controller.source();
    m_title->setText(ToQString(source.GetSearchTitle()));
    // load blocks the pop-up's signals, so this refresh doesn't return as a choice of the user's
    // and start searchScopeChanged.
    m_searchWhat->load(source.GetSearchOptionList(), ScopeOf(m_controller.GetSearchSpec()));
    m_search->setText(ToQString(m_controller.GetSearchCaption()));
    m_search->setEnabled(m_controller.CanSearch());
}

void SearchTableController::search()
{
    // The Return key gets here even while the button is disabled, so the condition is tested
    // again.
    if (m_controller.CanSearch() && !CommandRouter::shared().isHeldBack())
        RunReportingFailures([this] { m_controller.Search(); });
}
