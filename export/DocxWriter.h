#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <memory>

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

class DocxPackage;

// A Word document package (WordprocessingML, ECMA-376): the main document
// part built as an XML tree and packed with the program's fixed template
// parts into a ZIP file.
//
// The package is written as the document grows: begin() writes the fixed
// parts and opens the main document part, flushBody() moves what the body
// holds so far out of the tree into the file, and end() writes the rest and
// closes the package. The tree then holds one page's part at a time, so a
// document of a thousand pages takes no more memory than one of a page.
class DocxWriter
{
public:
    DocxWriter();
    ~DocxWriter();
    DocxWriter(const DocxWriter&) = delete;
    DocxWriter& operator=(const DocxWriter&) = delete;

    // The "w:body" element of the main document part. A flushBody() that
    // empties the tree gives it a new body: take it again after one.
    pugi::xml_node body() const { return m_body; }

    // The main document part as it stands in the tree (without what
    // flushBody() wrote out).
    QByteArray documentXml();

    // Creates the package at path (a regular file there is replaced) and
    // writes everything but the main document part; false when that fails.
    bool begin(const QString& path);
    bool isWriting() const { return m_package != nullptr; }

    // Writes the body's children before *keep (all of them when keep is
    // null or points at a null node) to the main document part and drops
    // them from the tree; *keep then points at the kept node's new place.
    // False when a write failed.
    bool flushBody(pugi::xml_node* keep = nullptr);

    // Writes what the body still holds, ends the main document part and
    // closes the package; false when any step failed, which may leave a
    // partial file.
    bool end();

    // begin() and end() at once: the package with the tree as it stands.
    bool write(const QString& path);

    // The core properties part with both times set to utc.
    static QByteArray coreProperties(const QDateTime& utc);
    // The template parts, in package order, as named inside the package.
    static const QStringList& templateParts();
    // Where the template parts are read from.
    static QString templateFolder() { return QStringLiteral(":/libdocxwriter/template/"); }

private:
    void resetTree();

    pugi::xml_document m_document;
    pugi::xml_node m_body;
    std::unique_ptr<DocxPackage> m_package;
    // What closes the main document part: "</w:body></w:document>".
    QByteArray m_tail;
};
