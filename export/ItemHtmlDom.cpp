/*
 * Turns an item's recognition HTML into a QDomDocument and walks it for a visitor. parseItemHtml
 * returns either a null document or one whose root is an "html" element. walkItemHtml starts its
 * sibling walk at that root, so the visitor sees only what lies inside it.
 */
#include "ItemHtmlDom.h"

namespace {

bool isNamed(const QString& name, const char* a, const char* b)
{
    return name.compare(QLatin1String(a), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

void walkSiblings(QDomNode node, ItemHtmlVisitor& visitor)
{
    // Siblings are visited in order, and an element's children are walked in full between its
    // start and end reports.
    for (; !node.isNull(); node = node.nextSibling()) {
        if (node.isElement()) {
            const QDomElement element = node.toElement();
            const QString name = element.tagName();
            if (isNamed(name, "html", "body")) {
                walkSiblings(element.firstChild(), visitor);
                return;
            }
            if (isNamed(name, "head", "style"))
                continue;
            visitor.startElement(element);
            walkSiblings(element.firstChild(), visitor);
            visitor.endElement(element);
        } else if (node.isText()) {
            visitor.text(node.nodeValue());
        }
    }
}

bool setContent(QDomDocument& document, const QByteArray& bytes)
{
    return document.setContent(bytes, false);
}

} // namespace

QDomDocument parseItemHtml(const QString& html)
{
    const QByteArray bytes = html.toUtf8();
    // Only a text that holds an html element can parse with it as its root;
    // the engine's HTML never does, and skipping the first parse halves the
    // work for it.
    if (html.contains(QLatin1String("<html"), Qt::CaseInsensitive)) {
        QDomDocument document;
        if (setContent(document, bytes)
            && document.documentElement().tagName().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
            return document;
    }
    // For example, "<div>a</div><div>b</div>" has two roots and fails alone, but parses as
    // "<html><div>a</div><div>b</div></html>". A text that contains "<html" without that element
    // being its root also ends up here.
    QDomDocument wrapped;
    if (!setContent(wrapped, QByteArrayLiteral("<html>") + bytes + QByteArrayLiteral("</html>")))
        return QDomDocument();
    return wrapped;
}

void walkItemHtml(const QDomDocument& document, ItemHtmlVisitor& visitor)
{
    // A null document has a null document element, so the walk reports nothing for it.
    walkSiblings(document.documentElement(), visitor);
}
