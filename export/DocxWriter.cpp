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

// Closes the archive on every path out; close() reports the result of the
// last step, in which minizip writes the central directory.
class ZipArchive
{
public:
    explicit ZipArchive(const QString& path)
        : m_zip(zipOpen(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE))
    {
    }
    ~ZipArchive()
    {
        if (m_zip)
            zipClose(m_zip, nullptr);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool isOpen() const { return m_zip != nullptr; }

    bool add(const char* name, const QByteArray& content)
    {
        zip_fileinfo info {};
        // Every entry carries 1980-01-01 00:00:00, the first time ZIP can
        // express, so the same document always gives the same bytes.
        info.tmz_date.tm_mday = 1;
        info.tmz_date.tm_mon = 0;
        info.tmz_date.tm_year = 1980;
        if (zipOpenNewFileInZip4(m_zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                 Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0)
            != ZIP_OK)
            return false;
        if (zipWriteInFileInZip(m_zip, content.constData(), static_cast<unsigned>(content.size()))
            != ZIP_OK)
            return false;
        return zipCloseFileInZip(m_zip) == ZIP_OK;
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

} // namespace

DocxWriter::DocxWriter()
{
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

bool DocxWriter::write(const QString& path)
{
    // Only a regular file is replaced; anything else at the path makes the
    // archive fail to open.
    if (QFileInfo(path).isFile())
        QFile::remove(path);
    ZipArchive zip(path);
    if (!zip.isOpen())
        return false;
    if (!zip.add("docProps/core.xml", coreProperties(QDateTime::currentDateTimeUtc())))
        return false;
    static std::once_flag resourceOnce;
    std::call_once(resourceOnce, initDocxTemplateResource);
    for (const QString& part : templateParts()) {
        QFile file(templateFolder() + part);
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcExport) << "DOCX template part missing:" << part;
            return false;
        }
        if (!zip.add(part.toUtf8().constData(), file.readAll()))
            return false;
    }
    if (!zip.add("word/document.xml", documentXml()))
        return false;
    return zip.close();
}
