#include "ImageFileTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QUrl>

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace ImageFileTypes {

namespace {

// The label the program has always shown for the types it reads.
const QString& supportLabel()
{
    static const QString label = QStringLiteral("Support Files");
    return label;
}

// True when text is an address with a scheme other than "file". A drive
// letter ("C:/scan.png") is a one-letter scheme to QUrl and counts as a path.
bool isOtherAddress(const QString& text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 1)
        return false;
    const QString scheme = text.left(colon);
    for (const QChar c : scheme) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    }
    return scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) != 0;
}

// Names as a file manager orders them: letter case aside, and a run of
// digits by its value ("page2" before "page10"); the locale's collation is
// not used, since without ICU it knows no numbers.
int nameOrder(const QString& a, const QString& b)
{
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            int ei = i;
            int ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            // Leading zeros aside, the longer run is the larger number.
            QStringRef da = a.midRef(i, ei - i);
            QStringRef db = b.midRef(j, ej - j);
            while (da.size() > 1 && da.at(0) == QLatin1Char('0'))
                da = da.mid(1);
            while (db.size() > 1 && db.at(0) == QLatin1Char('0'))
                db = db.mid(1);
            if (da.size() != db.size())
                return da.size() < db.size() ? -1 : 1;
            const int c = da.compare(db);
            if (c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a.at(i).toCaseFolded();
        const QChar cb = b.at(j).toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return a.compare(b);
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// name with every byte that is not part of a valid UTF-8 sequence shown as
// \xNN (every byte above 0x7f when the locale's encoding is another one).
QString escapedName(const QByteArray& name)
{
    const bool utf8 = QTextCodec::codecForLocale()->mibEnum() == 106;
    QString out;
    int i = 0;
    while (i < name.size()) {
        const auto lead = static_cast<unsigned char>(name.at(i));
        int length = lead < 0x80 ? 1 : lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                                     : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;
        if (length > 1 && (!utf8 || i + length > name.size()))
            length = 0;
        if (length > 1) {
            const QByteArray sequence = name.mid(i, length);
            QTextCodec::ConverterState state;
            const QString decoded = QTextCodec::codecForMib(106)->toUnicode(sequence.constData(), length, &state);
            if (state.invalidChars > 0 || state.remainingChars > 0)
                length = 0;
            else
                out += decoded;
        } else if (length == 1) {
            out += QLatin1Char(char(lead));
        }
        if (length == 0) {
            out += QStringLiteral("\\x%1").arg(uint(lead), 2, 16, QLatin1Char('0'));
            length = 1;
        }
        i += length;
    }
    return out;
}

} // namespace

const QStringList& imageExtensions()
{
    static const QStringList extensions = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("jfif"),
        QStringLiteral("jif"), QStringLiteral("jfi"),  QStringLiteral("png"), QStringLiteral("bmp"),
        QStringLiteral("tif"), QStringLiteral("tiff")};
    return extensions;
}

QString pdfExtension()
{
    return QStringLiteral("pdf");
}

QString extensionOf(const QString& pathOrUrl)
{
    const QString name = pathOrUrl.mid(pathOrUrl.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool isImage(const QString& pathOrUrl)
{
    const QString ext = extensionOf(pathOrUrl);
    return !ext.isEmpty() && imageExtensions().contains(ext, Qt::CaseInsensitive);
}

bool isPdf(const QString& pathOrUrl)
{
    return extensionOf(pathOrUrl).compare(pdfExtension(), Qt::CaseInsensitive) == 0;
}

bool isAccepted(const QString& pathOrUrl)
{
    return isImage(pathOrUrl) || isPdf(pathOrUrl);
}

QStringList acceptedUrls(const QStringList& urls)
{
    QStringList out;
    for (const QString& u : urls) {
        // Already chosen by type when its folder was read.
        if (isUnrepresentable(u)) {
            out << u;
            continue;
        }
        if (isOtherAddress(u) || !isAccepted(u))
            continue;
        // A folder named like an image ("album.png") is no image.
        const QUrl url(u);
        if (QFileInfo(url.isLocalFile() ? url.toLocalFile() : u).isDir())
            continue;
        out << u;
    }
    return out;
}

QStringList unrepresentableEntries(const QString& folder)
{
    // Qt holds a path as text decoded from the locale's encoding; a name
    // whose bytes are not valid there does not decode back to itself, and
    // QDir leaves it out of its listings altogether. readdir sees it.
    QStringList out;
    const QByteArray encodedFolder = QFile::encodeName(folder);
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(encodedFolder.constData()));
    if (!dir)
        return out;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.') || QFile::encodeName(QFile::decodeName(name)) == name)
            continue;
        struct stat st {};
        if (::lstat((encodedFolder + '/' + name).constData(), &st) != 0)
            continue;
        // Files of other types are no loss, as in a readable folder.
        if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && ImageFileTypes::isAccepted(QFile::decodeName(name))))
            names << name;
    }
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : qAsConst(names))
        out << QDir(folder).absolutePath() + QLatin1Char('/') + escapedName(name);
    return out;
}

QStringList withFolderContents(const QStringList& urls)
{
    QStringList out;
    for (const QString& u : urls) {
        if (isOtherAddress(u)) {
            out << u;
            continue;
        }
        const QUrl url(u);
        const QString path = url.isLocalFile() ? url.toLocalFile() : u;
        const QFileInfo info(path);
        if (!info.isDir()) {
            out << u;
            continue;
        }
        QStringList names = QDir(path).entryList(QDir::Files | QDir::Readable, QDir::Name);
        std::stable_sort(names.begin(), names.end(),
                         [](const QString& a, const QString& b) { return nameOrder(a, b) < 0; });
        for (const QString& name : names)
            out << QUrl::fromLocalFile(QDir(path).filePath(name)).toString();
        // Files Qt cannot name travel as marked entries, so the intake lists
        // each as skipped with the reason instead of dropping it silently.
        for (const QString& entry : unrepresentableEntries(path)) {
            if (QFileInfo(entry).isDir())
                continue;
            QUrl url = QUrl::fromLocalFile(entry);
            url.setFragment(unrepresentableMark());
            out << url.toString();
        }
    }
    return out;
}

QString unrepresentableMark()
{
    return QStringLiteral("unrepresentable-name");
}

bool isUnrepresentable(const QString& url)
{
    return QUrl(url).fragment() == unrepresentableMark();
}

QString unrepresentableReason(const QString& shownPath)
{
    return QStringLiteral("skipped: the name is not valid in the system's encoding (%1); rename it to convert it: %2")
        .arg(QString::fromLatin1(QTextCodec::codecForLocale()->name()), shownPath);
}

QStringList dialogNameFilters()
{
    QStringList patterns;
    for (const QString& ext : imageExtensions() + QStringList{pdfExtension()})
        patterns << QStringLiteral("*.") + ext << QStringLiteral("*.") + ext.toUpper();
    return {supportLabel() + QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'),
            QStringLiteral("All files (*)")};
}

} // namespace ImageFileTypes
