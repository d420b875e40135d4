#include "widgets/Look.h"

#include "widgets/alerts/AlertDialog.h"
#include "widgets/files/FileDialog.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {

// Fusion, with the few choices that make Qt's own dialogs match ours.
class QuillmarkStyle : public QProxyStyle {
public:
    QuillmarkStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* result) const override
    {
        switch (hint) {
        case SH_DialogButtonLayout:
            return QDialogButtonBox::GnomeLayout; // The default button stands at the right.
        case SH_DialogButtonBox_ButtonsHaveIcons:
        case SH_ItemView_ActivateItemOnSingleClick:
        case SH_ComboBox_Popup: // A long list scrolls in place of covering the screen.
            return false;
        default: return QProxyStyle::styleHint(hint, option, widget, result);
        }
    }

    using QProxyStyle::polish;
    // Qt leaves hints black in a desktop's dark palette.
    void polish(QPalette& palette) override
    {
        constexpr float kHintOpacity = 0.55F;
        QProxyStyle::polish(palette);
        QColor hint = palette.color(QPalette::Active, QPalette::Text);
        hint.setAlphaF(kHintOpacity);
        palette.setColor(QPalette::PlaceholderText, hint);
    }
};

// Breeze supplies what the desktop's theme lacks, in the variant that shows against the palette.
class IconThemeKeeper : public QObject {
public:
    IconThemeKeeper() : QObject(qApp), m_desktopHasTheme(QIcon::hasThemeIcon("document-open"))
    {
        apply();
        qApp->installEventFilter(this);
    }

private:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp)
            apply();
        return false;
    }

    void apply() const
    {
        const QPalette palette = QApplication::palette();
        const bool dark = palette.window().color().lightness() < palette.windowText().color().lightness();
        const QString breeze = dark ? "breeze-dark" : "breeze";
        if (const QString folder = "/usr/share/icons"; !QIcon::themeSearchPaths().contains(folder))
            QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << folder);
        QIcon::setFallbackThemeName(breeze);
        if (!m_desktopHasTheme)
            QIcon::setThemeName(breeze);
    }

    bool m_desktopHasTheme;
};

} // namespace

void SetUpLook()
{
    QApplication::setStyle(new QuillmarkStyle);
    new IconThemeKeeper;
    static const ScopedAlertPresenter alerts(RunAlertDialog);
    static const ScopedFilePanelPresenter filePanels(RunFileDialog);
}
