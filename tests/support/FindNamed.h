#pragma once

class QObject;

// Finds a descendant of root by object name, through both the visual item
// tree and the object tree (popups and loaders keep items in either). A
// window is searched from its content item.
QObject* findNamed(QObject* root, const char* name);
