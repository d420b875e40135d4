/*
 * Installs the style, the icon theme and the dialogs, and works out which icons and text colours
 * suit a background. SetUpLook leaves an object behind that lives as long as the application and
 * chooses the icon theme again when the application's palette changes. It chooses through
 * IconThemeFor, which relies on IsDarkPalette for the Breeze variant.
 */
#include "widgets/Look.h"

#include "widgets/QuillmarkStyle.h"
#include "widgets/alerts/AlertDialog.h"
#include "widgets/files/FileDialog.h"
#include "widgets/forms/ButtonBoxFocus.h"
#include "widgets/forms/StandardMenuKeys.h"

#include <QApplication>
#include <QIcon>

#include <cmath>

namespace {

// Breeze supplies what the desktop's theme lacks, in the variant that shows against the palette.
class IconThemeKeeper : public QObject {
public:
    // The desktop's theme must be read before apply() sets another name. It counts as none if it
    // lacks "document-open".
    IconThemeKeeper()
        : QObject(qApp), m_desktopTheme(QIcon::hasThemeIcon("document-open") ? QIcon::themeName() : QString())
    {
        apply();
        qApp->installEventFilter(this);
    }

private:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter on the application sees the events of its other objects too, hence the check of
        // the receiver.
        if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp)
            apply();
        return false;
    }

    void apply() const
    {
        const QPalette palette = QApplication::palette();
        if (const QString folder = "/usr/share/icons"; !QIcon::themeSearchPaths().contains(folder))
            QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << folder);
        // With a dark palette and a desktop theme other than Breeze, that theme stays and
        // breeze-dark fills its gaps.
        QIcon::setFallbackThemeName(IconThemeFor(palette, {}));
        QIcon::setThemeName(IconThemeFor(palette, m_desktopTheme));
    }

    QString m_desktopTheme;
};

} // namespace

bool IsDarkPalette(const QPalette& palette)
{
    return palette.window().color().lightness() < palette.windowText().color().lightness();
}

QString IconThemeFor(const QPalette& palette, const QString& desktopTheme)
{
    if (!desktopTheme.isEmpty() && !desktopTheme.startsWith("breeze"))
        return desktopTheme;
    return IsDarkPalette(palette) ? "breeze-dark" : "breeze";
}

QColor TextColorOn(const QColor& background)
{
    // By luminance, as contrast is measured: white and black stand out equally from a colour of this one.
    constexpr float kEvenLuminance = 0.179F;
    const auto linear = [](float channel) {
        return channel <= 0.04045F ? channel / 12.92F : std::pow((channel + 0.055F) / 1.055F, 2.4F);
    };
    const float luminance = 0.2126F * linear(background.redF()) + 0.7152F * linear(background.greenF()) +
                            0.0722F * linear(background.blueF());
    // At 0.179 the contrast is 1.05 / 0.229 with white and 0.229 / 0.05 with black, about 4.6
    // either way. Pure blue, at 0.072, gets white; pure red, at 0.213, gets black.
    return luminance < kEvenLuminance ? Qt::white : Qt::black;
}

void SetUpLook()
{
    QApplication::setStyle(new QuillmarkStyle);
    QApplication::setWindowIcon(QIcon(":/icons/quillmark.svg"));
    new IconThemeKeeper;
    LetTabReachEveryButton();
    GiveStandardMenusKeys();
    // Static, so that both presenters outlast this call.
    static const ScopedAlertPresenter alerts(RunAlertDialog);
    static const ScopedFilePanelPresenter filePanels(RunFileDialog);
}
