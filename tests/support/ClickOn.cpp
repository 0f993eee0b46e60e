/*
 * Clicks Qt Quick items where they are actually drawn: it waits for a fresh frame so positioners
 * have placed the item, then maps the item's centre into window coordinates and sends a left click
 * there.
 */
#include "ClickOn.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

bool waitForFrame(QQuickWindow* window, int timeoutMs)
{
    if (!window || !window->isExposed())
        return true;
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    // update() requests a frame even when nothing changed, so frameSwapped fires without waiting
    // for other activity.
    window->update();
    return swapped.wait(timeoutMs);
}

QPoint settledCentreOf(QQuickItem* item)
{
    waitForFrame(item->window());
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void clickOn(QQuickItem* item)
{
    const QPoint at = settledCentreOf(item);
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, at);
}
