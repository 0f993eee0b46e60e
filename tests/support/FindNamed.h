#pragma once

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>

// Finds a descendant of root by object name, through both the visual item
// tree and the object tree (popups and loaders keep items in either). A
// window is searched from its content item.
inline QObject* findNamed(QObject* root, const char* name)
{
    if (!root)
        return nullptr;
    if (auto* window = qobject_cast<QQuickWindow*>(root)) {
        if (window->objectName() == QLatin1String(name))
            return window;
        root = window->contentItem();
    }
    if (root->objectName() == QLatin1String(name))
        return root;
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems()) {
            if (QObject* found = findNamed(child, name))
                return found;
        }
    }
    for (QObject* child : root->children()) {
        if (QObject* found = findNamed(child, name))
            return found;
    }
    return nullptr;
}
