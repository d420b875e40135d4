/*
 * Finds an icon by name and draws the SVG ones in the palette's colours. LoadIcon settles once for
 * each name where its icon comes from and keeps the file's path, an empty path standing for the
 * icon theme. A path gets an engine that asks IconInk for the colour at each draw and shares its
 * finished pictures through Qt's pixmap cache. The size functions at the end scale icons with the
 * text beside them.
 */
#include "widgets/Icons.h"

#include "foundation/text/QtText.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>

namespace {

// The least side of an icon beside text, which is also its side beside text of the usual size.
constexpr int kLeastSide = 16;

// Draws an SVG in the colours of the palette as it is at that moment, so icons follow a dark theme.
class PaletteIconEngine : public QIconEngine {
public:
    explicit PaletteIconEngine(QString file) : m_file(std::move(file)) {}

    QIconEngine* clone() const override { return new PaletteIconEngine(m_file); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const int side = std::min(rect.width(), rect.height());
        QRect square(0, 0, side, side);
        square.moveCenter(rect.center());
        // At a device pixel ratio of 2, a square of 16 asks for a picture of 32, which keeps it
        // sharp.
        painter->drawPixmap(square,
                            pixmap(square.size() * painter->device()->devicePixelRatio(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const QString color = IconInk(mode).name();
        const int side = std::min(size.width(), size.height());
        // The mode is in the key because a disabled icon has a normal one's colour and differs
        // only in opacity. The colour is there so that a changed palette doesn't find the old
        // pictures.
        const QString key = m_file + color + QString::number(side) + QString::number(mode);
        QPixmap image;
        if (side <= 0 || QPixmapCache::find(key, &image))
            return image;

        image = QPixmap(side, side);
        image.fill(Qt::transparent);
        if (QFile file(m_file); file.open(QIODevice::ReadOnly)) {
            // This painter must end before the picture is cached and returned, so it lives in the
            // inner block.
            QPainter painter(&image);
            painter.setOpacity(mode == QIcon::Disabled ? kDisabledOpacity : 1.0);
            QSvgRenderer(file.readAll().replace("currentColor", color.toLatin1())).render(&painter);
        }
        QPixmapCache::insert(key, image);
        return image;
    }

private:
    static constexpr double kDisabledOpacity = 0.35;

    QString m_file;
};

// Breeze's icons are drawn in "currentColor" too, so they are ours to tint wherever no theme has the name.
QString breezeFile(const QString& name)
{
    for (const char* folder :
         {"actions/22", "actions/16", "places/22", "status/22", "devices/22", "mimetypes/22"}) {
        if (const QString file = QString("/usr/share/icons/breeze/%1/%2.svg").arg(folder, name);
            QFile::exists(file))
            return file;
    }
    return {};
}

} // namespace

QIcon LoadIcon(std::string_view name)
{
    static QHash<QString, QString> filesByName;
    const QString iconName = ToQString(name);
    if (!filesByName.contains(iconName)) {
        const QString own = ":/icons/" + iconName + ".svg";
        const bool themed = !QIcon::themeName().startsWith("breeze") && QIcon::hasThemeIcon(iconName);
        // The path is empty too when Breeze lacks the name, which leaves the last try to
        // QIcon::fromTheme.
        filesByName[iconName] = QFile::exists(own) ? own : themed ? QString() : breezeFile(iconName);
    }
    const QString& file = filesByName[iconName];
    return file.isEmpty() ? QIcon::fromTheme(iconName) : QIcon(new PaletteIconEngine(file));
}

QColor IconInk(QIcon::Mode mode)
{
    const auto role = mode == QIcon::Selected ? QPalette::HighlightedText : QPalette::WindowText;
    return QApplication::palette().color(QPalette::Active, role);
}

int IconSideBeside(const QFontMetrics& metrics)
{
    return std::max(kLeastSide, metrics.height());
}

int SideGrownWithText(const QFontMetrics& metrics, int usual)
{
    return usual * IconSideBeside(metrics) / kLeastSide;
}
