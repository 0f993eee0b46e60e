#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

// Appends everything pugixml serialises to a byte array.
class MyXmlWriter : public pugi::xml_writer
{
public:
    explicit MyXmlWriter(QByteArray& out) : m_out(out) {}
    void write(const void* data, size_t size) override
    {
        m_out.append(static_cast<const char*>(data), static_cast<int>(size));
    }

private:
    QByteArray& m_out;
};

// A Word document package (WordprocessingML, ECMA-376): the main document
// part built in memory as an XML tree, packed at the end with the program's
// fixed template parts into a ZIP file.
class DocxWriter
{
public:
    DocxWriter();

    // The "w:body" element of the main document part.
    pugi::xml_node body() const { return m_body; }

    // The main document part as it goes into the package.
    QByteArray documentXml();

    // Writes the package to path (a file there is replaced); false when any
    // step fails, which may leave a partial file.
    bool write(const QString& path);

    // The core properties part with both times set to utc.
    static QByteArray coreProperties(const QDateTime& utc);
    // The template parts, in package order, as named inside the package.
    static const QStringList& templateParts();
    // Where the template parts are read from.
    static QString templateFolder() { return QStringLiteral(":/libdocxwriter/template/"); }

private:
    pugi::xml_document m_document;
    pugi::xml_node m_body;
};
