#include "res/Icons.h"

#include <QFile>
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

} // namespace

QIcon LoadAppIcon(int nId)
{
    return IconFromSvg(AppIconPath(nId));
}

QIcon LoadToolBarIcon(int nCommandId)
{
    return IconFromSvg(QStringLiteral(":/icons/cmd%1.svg").arg(nCommandId));
}

QPixmap RenderIcon(int nId, const QSize& size, qreal dDevicePixelRatio)
{
    EnsureResources();
    if (!QFile::exists(AppIconPath(nId)))
        return {};
    return RenderSvg(AppIconPath(nId), size, dDevicePixelRatio);
}
