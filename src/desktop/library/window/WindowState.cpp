#include "desktop/library/window/WindowState.h"

#include "desktop/library/CLibraryController.h"
#include "desktop/library/window/LibraryPanes.h"
#include "desktop/library/window/QMLibraryWindow.h"
#include "foundation/text/TextPieces.h"
#include "platform/settings/PropertyList.h"
#include "widgets/frames/WindowFrame.h"

using OVServices::DatabaseProperty;

namespace WindowState {

void restore(QMLibraryWindow& window, const CLibraryController& library)
{
    const auto bytes = [&](DatabaseProperty property) {
        return QByteArray::fromStdString(library.property(property).value_or(""));
    };
    const auto number = [&](DatabaseProperty property, int fallback) {
        const std::optional<std::string> text = library.property(property);
        return text ? static_cast<int>(Common::ParseInteger(*text).value_or(0)) : fallback;
    };

    if (RestoreWindowFrame(window, QByteArray::fromBase64(bytes(DatabaseProperty::WindowFrame))))
        window.setAttribute(Qt::WA_Moved);

    LibraryPanes& panes = window.panes();
    const int width = number(DatabaseProperty::GroupsPaneWidth, 0);
    if (width > 0)
        panes.setSideBarSize(width);
    else
        panes.setNaturalSideBarSize();
    panes.setBarOpen(Pane::Groups, !library.property(DatabaseProperty::GroupsPaneWidth) ||
                                       number(DatabaseProperty::GroupsPaneOpen, 0) > 0);
    // Where the panel was before the list was shown alone, then the layout itself.
    panes.setConfigurationAtIndex(number(DatabaseProperty::PanelLayout, LibraryPanes::kDefaultLayout));
    panes.setConfigurationAtIndex(
        number(DatabaseProperty::LayoutConfiguration, LibraryPanes::kDefaultLayout));
    panes.setLayoutSizes(Platform::PropertyList::Read(bytes(DatabaseProperty::LayoutSizes)).toMap());
    panes.setBarOpen(Pane::Search, number(DatabaseProperty::SearchPanelOpen, 0) > 0);
}

void store(QMLibraryWindow& window, CLibraryController& library)
{
    const auto setNumber = [&](DatabaseProperty property, int value) {
        library.setProperty(property, std::to_string(value));
    };
    LibraryPanes& panes = window.panes();
    library.setProperty(DatabaseProperty::WindowFrame, window.saveGeometry().toBase64().toStdString());
    setNumber(DatabaseProperty::GroupsPaneWidth, panes.sideBarSize());
    setNumber(DatabaseProperty::GroupsPaneOpen, panes.barIsOpen(Pane::Groups));
    setNumber(DatabaseProperty::LayoutConfiguration, panes.activeConfiguration());
    setNumber(DatabaseProperty::PanelLayout, panes.panelConfiguration());
    library.setProperty(DatabaseProperty::LayoutSizes,
                        Platform::PropertyList::Write(panes.layoutSizes()).toStdString());
    setNumber(DatabaseProperty::SearchPanelOpen, panes.barIsOpen(Pane::Search));
}

} // namespace WindowState
