#pragma once

#include <QDomDocument>
#include <QString>

// The recognition HTML of an item as an XML tree, the way the HTML and DOCX
// exports read it. The engine writes a sequence of top-level divisions,
// which is not one XML document, so HTML whose root is not an "html"
// element is parsed again wrapped in one. A null document means the HTML
// is not well-formed even then.
QDomDocument parseItemHtml(const QString& html);

// What the export walk reports, in document order.
class ItemHtmlVisitor
{
public:
    virtual ~ItemHtmlVisitor() = default;
    virtual void startElement(const QDomElement& element) = 0;
    virtual void endElement(const QDomElement& element) = 0;
    virtual void text(const QString& text) = 0;
};

// Walks the tree from its document element: "html" and "body" are not
// reported (the walk goes on with their first child, and the siblings after
// them are not visited), "head" and "style" are skipped with their content,
// text and CDATA nodes are reported as text, and every other node kind
// (comments, the entity references the XML parser does not define, such as
// "&nbsp;") is dropped.
void walkItemHtml(const QDomDocument& document, ItemHtmlVisitor& visitor);
