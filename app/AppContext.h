#pragma once

class QQmlContext;

// Publishes the product identity, font sizes and colours that every QML file
// reads, in the order the program has always set them.
void setAppContextProperties(QQmlContext* context);
