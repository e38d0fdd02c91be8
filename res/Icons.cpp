#include "res/Icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPalette>
#include <QPainter>
#include <QSvgRenderer>

// Outside any namespace: Q_INIT_RESOURCE declares a global function.
static int InitPalomirResources()
{
    Q_INIT_RESOURCE(palomir);
    return 0;
}

namespace {

void EnsureResources()
{
    // The resources live in a static library; nothing would pull in their initialiser.
    static const int s_nDone = InitPalomirResources();
    (void)s_nDone;
}

// The file's bytes from the resources; empty when there is no such icon.
QByteArray ReadIconSvg(const QString& strPath)
{
    EnsureResources();
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString AppIconPath(int nId)
{
    return QStringLiteral(":/icons/icon%1.svg").arg(nId);
}

QString ToolBarIconPath(int nCommandId)
{
    return QStringLiteral(":/icons/cmd%1.svg").arg(nCommandId);
}

QColor InkOf(QIcon::Mode mode)
{
    return QGuiApplication::palette().color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                            QPalette::WindowText);
}

// An SVG image drawn afresh at every size and pixel ratio, by the SVG renderer itself: Qt's
// own SVG icon engine would first load every image-format plugin, a good part of start-up.
// With bInk its outlines ("currentColor") take the palette's text colour, so that a tool bar
// image stands out on a light bar and on a dark one alike, and it fades when disabled.
class CSvgIconEngine : public QIconEngine
{
public:
    CSvgIconEngine(QByteArray svg, bool bInk) : m_svg(std::move(svg)), m_bInk(bInk) {}

    QIconEngine* clone() const override { return new CSvgIconEngine(m_svg, m_bInk); }
    QString key() const override { return QStringLiteral("palomir-svg"); }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override
    {
        const QColor ink = m_bInk ? InkOf(mode) : QColor();
        const QString strKey = QStringLiteral("%1x%2/%3/%4").arg(size.width()).arg(size.height()).arg(int(mode)).arg(ink.rgba());
        if (const auto it = m_cache.constFind(strKey); it != m_cache.cend())
            return *it;
        QPixmap pixmap = RenderSvgData(m_bInk ? SvgWithInk(m_svg, ink) : m_svg, size, 1.0);
        if (m_bInk && mode == QIcon::Disabled && !pixmap.isNull())
            pixmap = Faded(pixmap);
        m_cache.insert(strKey, pixmap);
        return pixmap;
    }

    void paint(QPainter* pPainter, const QRect& rc, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dRatio = pPainter->device() != nullptr ? pPainter->device()->devicePixelRatio() : 1.0;
        QPixmap image = pixmap(rc.size() * dRatio, mode, state);
        image.setDevicePixelRatio(dRatio);
        pPainter->drawPixmap(rc, image);
    }

private:
    // Grey, half as strong: the coloured parts of a disabled command must not look active.
    static QPixmap Faded(const QPixmap& pixmap)
    {
        QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int nGrey = qGray(pLine[x]);
                pLine[x] = qRgba(nGrey, nGrey, nGrey, qAlpha(pLine[x]) / 2);
            }
        }
        return QPixmap::fromImage(image);
    }

    QByteArray m_svg;
    bool m_bInk;
    QHash<QString, QPixmap> m_cache;
};

} // namespace

QByteArray SvgWithInk(const QByteArray& svg, const QColor& ink)
{
    QByteArray result = svg;
    return result.replace("currentColor", ink.name(QColor::HexRgb).toLatin1());
}

QPixmap RenderSvgData(const QByteArray& svg, const QSize& size, qreal dDevicePixelRatio)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid() || size.isEmpty())
        return {};
    const qreal dRatio = dDevicePixelRatio > 0 ? dDevicePixelRatio : 1.0;
    QPixmap pixmap(size * dRatio);
    pixmap.setDevicePixelRatio(dRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QByteArray ToolBarIconSvg(int nCommandId)
{
    return ReadIconSvg(ToolBarIconPath(nCommandId));
}

QIcon LoadAppIcon(int nId)
{
    QByteArray svg = ReadIconSvg(AppIconPath(nId));
    if (svg.isEmpty())
        return {};
    return QIcon(new CSvgIconEngine(std::move(svg), false));
}

QIcon LoadToolBarIcon(int nCommandId)
{
    // Read when the bar is built, drawn only when shown.
    QByteArray svg = ToolBarIconSvg(nCommandId);
    if (svg.isEmpty())
        return {};
    return QIcon(new CSvgIconEngine(std::move(svg), true));
}

QPixmap RenderIcon(int nId, const QSize& size, qreal dDevicePixelRatio)
{
    const QByteArray svg = ReadIconSvg(AppIconPath(nId));
    if (svg.isEmpty())
        return {};
    return RenderSvgData(svg, size, dDevicePixelRatio);
}
