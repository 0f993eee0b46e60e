/*
 * Closes each visible top-level window, then asks the event loop to quit.
 */
#include "OrderlyQuit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

void quitThroughWindows()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible())
            window->close();
    }
    QCoreApplication::quit();
}
