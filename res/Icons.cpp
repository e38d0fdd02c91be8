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

QPixmap RenderSvg(const QString& strPath, const QSize& size, qreal dDevicePixelRatio)
{
    EnsureResources();
    QSvgRenderer renderer(strPath);
    if (!renderer.isValid() || size.isEmpty())
        return {};
    // Drawn at the screen's own pixels, so that a scaled screen shows it sharp.
    const qreal dRatio = dDevicePixelRatio > 0 ? dDevicePixelRatio : 1.0;
    QPixmap pixmap(size * dRatio);
    pixmap.setDevicePixelRatio(dRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QIcon IconFromSvg(const QString& strPath)
{
    EnsureResources();
    if (!QFile::exists(strPath))
        return {};
    // Qt's SVG icon engine draws the icon afresh at every size and pixel ratio asked for.
    return QIcon(strPath);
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

// A tool bar image whose outlines ("currentColor") take the palette's text colour when drawn,
// so that they stand out on a light bar and on a dark one alike. Drawn afresh at every size.
class CInkIconEngine : public QIconEngine
{
public:
    explicit CInkIconEngine(QByteArray svg) : m_svg(std::move(svg)) {}

    QIconEngine* clone() const override { return new CInkIconEngine(m_svg); }
    QString key() const override { return QStringLiteral("palomir-ink-svg"); }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override
    {
        const QColor ink = InkOf(mode);
        const QString strKey = QStringLiteral("%1x%2/%3/%4").arg(size.width()).arg(size.height()).arg(int(mode)).arg(ink.rgba());
        if (const auto it = m_cache.constFind(strKey); it != m_cache.cend())
            return *it;
        QPixmap pixmap = RenderSvgData(SvgWithInk(m_svg, ink), size, 1.0);
        if (mode == QIcon::Disabled && !pixmap.isNull())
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
    EnsureResources();
    QFile file(ToolBarIconPath(nCommandId));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QIcon LoadAppIcon(int nId)
{
    return IconFromSvg(AppIconPath(nId));
}

QIcon LoadToolBarIcon(int nCommandId)
{
    // Read when the bar is built, drawn only when shown.
    QByteArray svg = ToolBarIconSvg(nCommandId);
    if (svg.isEmpty())
        return {};
    return QIcon(new CInkIconEngine(std::move(svg)));
}

QPixmap RenderIcon(int nId, const QSize& size, qreal dDevicePixelRatio)
{
    EnsureResources();
    if (!QFile::exists(AppIconPath(nId)))
        return {};
    return RenderSvg(AppIconPath(nId), size, dDevicePixelRatio);
}
