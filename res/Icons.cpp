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

QPixmap RenderSvg(const QString& strPath, const QSize& size)
{
    EnsureResources();
    QSvgRenderer renderer(strPath);
    if (!renderer.isValid() || size.isEmpty())
        return {};
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

QIcon IconFromSvg(const QString& strPath)
{
    EnsureResources();
    if (!QFile::exists(strPath))
        return {};
    QIcon icon;
    for (int nSize : {16, 20, 24, 32, 48})
        icon.addPixmap(RenderSvg(strPath, QSize(nSize, nSize)));
    return icon;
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

QPixmap RenderIcon(int nId, const QSize& size)
{
    EnsureResources();
    if (!QFile::exists(AppIconPath(nId)))
        return {};
    return RenderSvg(AppIconPath(nId), size);
}
