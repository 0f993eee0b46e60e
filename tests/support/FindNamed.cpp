#include "FindNamed.h"

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>

QObject* findNamed(QObject* root, const char* name)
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
        // A visual child is usually an object child as well: searched once
        // above, not again (twice at every level would double the search
        // with each level of the tree).
        auto* childItem = qobject_cast<QQuickItem*>(child);
        if (childItem && childItem->parentItem() == root)
            continue;
        if (QObject* found = findNamed(child, name))
            return found;
    }
    return nullptr;
}
