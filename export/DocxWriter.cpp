#include "DocxWriter.h"

#include "ExportLog.h"

#include <QFile>
#include <QFileInfo>

#include <minizip/zip.h>

#include <mutex>

// The template parts are a resource of this static library; calling its
// initialiser from code that is always linked keeps the linker from
// dropping it, so every program that exports DOCX carries the template.
static void initDocxTemplateResource()
{
    Q_INIT_RESOURCE(docxtemplate);
}

namespace {

const char kSkeleton[] =
    "<w:document"
    " xmlns:ve=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\">"
    "<w:body/></w:document>";

zip_fileinfo entryInfo()
{
    zip_fileinfo info {};
    // Every entry carries 1980-01-01 00:00:00, the first time ZIP can
    // express, so the same document always gives the same bytes.
    info.tmz_date.tm_mday = 1;
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_year = 1980;
    return info;
}

} // namespace

// The ZIP file of a package. Closes the archive on every path out; close()
// reports the result of the last step, in which minizip writes the central
// directory.
class DocxPackage
{
public:
    explicit DocxPackage(const QString& path)
        : m_zip(zipOpen(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE))
    {
    }
    ~DocxPackage()
    {
        if (m_zip)
            zipClose(m_zip, nullptr);
    }
    DocxPackage(const DocxPackage&) = delete;
    DocxPackage& operator=(const DocxPackage&) = delete;

    bool isOpen() const { return m_zip != nullptr; }

    bool openEntry(const char* name)
    {
        const zip_fileinfo info = entryInfo();
        return zipOpenNewFileInZip4(m_zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                    nullptr, 0, 0, 0)
               == ZIP_OK;
    }
    bool writeEntry(const char* data, size_t size)
    {
        return size == 0 || zipWriteInFileInZip(m_zip, data, static_cast<unsigned>(size)) == ZIP_OK;
    }
    bool closeEntry() { return zipCloseFileInZip(m_zip) == ZIP_OK; }

    bool add(const char* name, const QByteArray& content)
    {
        return openEntry(name) && writeEntry(content.constData(), static_cast<size_t>(content.size()))
               && closeEntry();
    }

    bool close()
    {
        const int result = zipClose(m_zip, nullptr);
        m_zip = nullptr;
        return result == ZIP_OK;
    }

private:
    zipFile m_zip;
};

namespace {

// Passes what pugixml serialises on into the open entry of a package.
class PackageXmlWriter : public pugi::xml_writer
{
public:
    explicit PackageXmlWriter(DocxPackage& package) : m_package(package) {}
    void write(const void* data, size_t size) override
    {
        m_ok = m_ok && m_package.writeEntry(static_cast<const char*>(data), size);
    }
    bool ok() const { return m_ok; }

private:
    DocxPackage& m_package;
    bool m_ok = true;
};

// The main document part around its body's children, exactly as the whole
// tree serialises: the declaration and the opening tags, and the closing tags.
void documentFrame(QByteArray* head, QByteArray* tail)
{
    pugi::xml_document frame;
    frame.load_string(kSkeleton);
    pugi::xml_node declaration = frame.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    declaration.append_attribute("standalone") = "yes";
    frame.child("w:document").child("w:body").append_child("split").text() = "here";
    QByteArray out;
    MyXmlWriter writer(out);
    frame.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    const QByteArray marker = "<split>here</split>";
    const int at = out.indexOf(marker);
    *head = out.left(at);
    *tail = out.mid(at + marker.size());
}

} // namespace

DocxWriter::DocxWriter()
{
    resetTree();
}

DocxWriter::~DocxWriter() = default;

void DocxWriter::resetTree()
{
    // NOTE: pugixml keeps every buffer appended to a document until the
    // document is reset, so an emptied tree is made anew rather than kept.
    m_document.reset();
    m_document.load_string(kSkeleton);
    m_body = m_document.child("w:document").child("w:body");
}

const QStringList& DocxWriter::templateParts()
{
    static const QStringList parts = {
        QStringLiteral("_rels/.rels"),
        QStringLiteral("docProps/app.xml"),
        QStringLiteral("word/_rels/document.xml.rels"),
        QStringLiteral("word/theme/theme1.xml"),
        QStringLiteral("word/fontTable.xml"),
        QStringLiteral("word/settings.xml"),
        QStringLiteral("word/styles.xml"),
        QStringLiteral("word/webSettings.xml"),
        QStringLiteral("[Content_Types].xml"),
    };
    return parts;
}

QByteArray DocxWriter::coreProperties(const QDateTime& utc)
{
    const QString stamp = utc.toUTC().toString(QStringLiteral("yyyy-MM-ddThh:mm:ssZ"));
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<cp:coreProperties"
               " xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
               " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
               " xmlns:dcterms=\"http://purl.org/dc/terms/\""
               " xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\""
               " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
               "    <dc:creator>User</dc:creator>\n"
               "    <cp:lastModifiedBy>User</cp:lastModifiedBy>\n"
               "    <cp:revision>1</cp:revision>\n"
               "    <dcterms:created xsi:type=\"dcterms:W3CDTF\">%1</dcterms:created>\n"
               "    <dcterms:modified xsi:type=\"dcterms:W3CDTF\">%2</dcterms:modified>\n"
               "</cp:coreProperties>\n")
        .arg(stamp, stamp)
        .toUtf8();
}

QByteArray DocxWriter::documentXml()
{
    if (m_document.first_child().type() != pugi::node_declaration) {
        pugi::xml_node declaration = m_document.prepend_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        declaration.append_attribute("standalone") = "yes";
    }
    QByteArray out;
    MyXmlWriter writer(out);
    m_document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

bool DocxWriter::begin(const QString& path)
{
    m_package.reset();
    // Only a regular file is replaced; anything else at the path makes the
    // archive fail to open.
    if (QFileInfo(path).isFile())
        QFile::remove(path);
    auto package = std::make_unique<DocxPackage>(path);
    if (!package->isOpen())
        return false;
    if (!package->add("docProps/core.xml", coreProperties(QDateTime::currentDateTimeUtc())))
        return false;
    static std::once_flag resourceOnce;
    std::call_once(resourceOnce, initDocxTemplateResource);
    for (const QString& part : templateParts()) {
        QFile file(templateFolder() + part);
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcExport) << "DOCX template part missing:" << part;
            return false;
        }
        if (!package->add(part.toUtf8().constData(), file.readAll()))
            return false;
    }
    // The main document part comes last and stays open while pages come.
    QByteArray head;
    documentFrame(&head, &m_tail);
    if (!package->openEntry("word/document.xml") || !package->writeEntry(head.constData(), size_t(head.size())))
        return false;
    m_package = std::move(package);
    return true;
}

bool DocxWriter::flushBody(pugi::xml_node* keep)
{
    if (!m_package)
        return false;
    const pugi::xml_node kept = keep && *keep && keep->parent() == m_body ? *keep : pugi::xml_node();
    PackageXmlWriter writer(*m_package);
    for (pugi::xml_node child = m_body.first_child(); child && child != kept; child = child.next_sibling())
        child.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    if (!writer.ok()) {
        m_package.reset();
        return false;
    }
    // A fresh tree, with the kept node (and what follows it) copied over.
    pugi::xml_document rest;
    for (pugi::xml_node child = kept; child; child = child.next_sibling())
        rest.append_copy(child);
    resetTree();
    pugi::xml_node moved;
    for (pugi::xml_node child = rest.first_child(); child; child = child.next_sibling()) {
        pugi::xml_node copy = m_body.append_copy(child);
        if (!moved)
            moved = copy;
    }
    if (keep)
        *keep = moved;
    return true;
}

bool DocxWriter::end()
{
    if (!m_package || !flushBody())
        return false;
    std::unique_ptr<DocxPackage> package = std::move(m_package);
    return package->writeEntry(m_tail.constData(), size_t(m_tail.size())) && package->closeEntry()
           && package->close();
}

bool DocxWriter::write(const QString& path)
{
    return begin(path) && end();
}
