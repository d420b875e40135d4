#include "widgets/Look.h"

#include "widgets/QuillmarkStyle.h"
#include "widgets/alerts/AlertDialog.h"
#include "widgets/files/FileDialog.h"

#include <QApplication>
#include <QIcon>

namespace {

// Breeze supplies what the desktop's theme lacks, in the variant that shows against the palette.
class IconThemeKeeper : public QObject {
public:
    IconThemeKeeper()
        : QObject(qApp), m_desktopTheme(QIcon::hasThemeIcon("document-open") ? QIcon::themeName() : QString())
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
        if (const QString folder = "/usr/share/icons"; !QIcon::themeSearchPaths().contains(folder))
            QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << folder);
        QIcon::setFallbackThemeName(IconThemeFor(palette, {}));
        QIcon::setThemeName(IconThemeFor(palette, m_desktopTheme));
    }

    QString m_desktopTheme;
};

} // namespace

QString IconThemeFor(const QPalette& palette, const QString& desktopTheme)
{
    const bool dark = palette.window().color().lightness() < palette.windowText().color().lightness();
    if (!desktopTheme.isEmpty() && !desktopTheme.startsWith("breeze"))
        return desktopTheme;
    return dark ? "breeze-dark" : "breeze";
}

QColor TextColorOn(const QColor& background)
{
    constexpr int kDarkest = 110;
    return background.lightness() < kDarkest ? Qt::white : Qt::black;
}

void SetUpLook()
{
    QApplication::setStyle(new QuillmarkStyle);
    new IconThemeKeeper;
    static const ScopedAlertPresenter alerts(RunAlertDialog);
    static const ScopedFilePanelPresenter filePanels(RunFileDialog);
}
