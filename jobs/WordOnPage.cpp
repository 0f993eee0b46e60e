/*
 * Places the editor's words on the item's page image. setItem clears the previous state, then gets
 * the page geometry from the item, from a per-path cache, or by working it out on a thread-pool
 * worker. placeWords then loads the recognised words, and realign maps the editor's text onto
 * them. Later, setText calls realign again. The query methods read m_aligned through m_lineWords,
 * which is indexed by editor line, and they skip words that are edited or have no box.
 */
#include "WordOnPage.h"

#include "OcrImgItem.h"
#include "WordAlignment.h"

#include <QCoreApplication>
#include <QHash>
#include <QImageReader>
#include <QThreadPool>
#include <QUrl>

namespace {

// The geometry found for results stored without it, per image file, for the
// session (GUI thread only).
QHash<QString, PageGeometry>& foundGeometries()
{
    // A function-local static, so found geometries outlive item changes; it is only touched on the
    // GUI thread, because the worker inserts through a queued call on qApp.
    static QHash<QString, PageGeometry> found;
    return found;
}

QString localPath(const QString& src)
{
    // A file URL becomes a local path; any other string is returned as it stands.
    const QUrl url(src);
    return url.isLocalFile() ? url.toLocalFile() : src;
}

} // namespace

WordOnPage::WordOnPage(QObject* parent)
    : QObject(parent)
{
}

QObject* WordOnPage::item() const
{
    return m_item;
}

void WordOnPage::setItem(QObject* object)
{
    auto* it = qobject_cast<OcrImgItem*>(object);
    // An object that is not an OcrImgItem becomes null, which clears everything and places
    // nothing.
    if (it == m_item)
        return;
    m_item = it;
    // State is cleared before any geometry is sought, so the new item never shows the old item's
    // boxes while the worker runs.
    m_ready = false;
    m_recognised.clear();
    m_aligned.clear();
    m_lineWords.clear();
    emit itemChanged();
    emit wordsChanged();
    if (!it)
        return;
    const PageGeometry geometry = it->pageGeometry();
    const QString path = localPath(it->src());
    if (geometry.known()) {
        placeWords(geometry);
    } else if (foundGeometries().contains(path)) {
        placeWords(foundGeometries().value(path));
    } else {
        // Making the working image again takes a moment: on a worker, and
        // the answer is dropped when another item came meanwhile.
        QPointer<WordOnPage> self(this);
        QPointer<OcrImgItem> asked(it);
        QThreadPool::globalInstance()->start([self, asked, path] {
            const PageGeometry found = PageWords::geometryOfOldResults(path);
            QMetaObject::invokeMethod(
                qApp, [self, asked, path, found] {
                    // The result is cached even when the item has changed meanwhile; it is placed
                    // only if both objects still exist and the asked item is still current.
                    foundGeometries().insert(path, found);
                    if (self && asked && self->m_item == asked)
                        self->placeWords(found);
                },
                Qt::QueuedConnection);
        });
    }
}

void WordOnPage::placeWords(const PageGeometry& geometry)
{
    if (!m_item)
        return;
    m_geometry = geometry;
    if (!geometry.known()) {
        // Still the page's own size, for what has a box.
        const QSize size = QImageReader(localPath(m_item->src())).size();
        m_geometry.pageWidth = size.width();
        m_geometry.pageHeight = size.height();
    }
    m_item->withResults([&](const TesseractResults& results) {
        // Words are built with the geometry as passed, not with the size filled in above.
        m_recognised = PageWords::pageWords(results, geometry);
    });
    // A page with no recognised words, or with unknown geometry, stays not ready, so pageSize is
    // empty and realign produces nothing.
    m_ready = m_geometry.pageWidth > 0 && !m_recognised.empty() && geometry.known();
    realign();
    emit wordsChanged();
}

QSizeF WordOnPage::pageSize() const
{
    return m_ready ? QSizeF(m_geometry.pageWidth, m_geometry.pageHeight) : QSizeF();
}

void WordOnPage::setText(const QString& lines)
{
    // Identical text is skipped only once lines exist; text set before the words were ready is
    // aligned again when repeated.
    if (lines == m_text && !m_lineWords.empty())
        return;
    m_text = lines;
    realign();
}

void WordOnPage::realign()
{
    m_aligned.clear();
    m_lineWords.clear();
    if (!m_ready)
        return;
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    // The alignment numbers the lines that are not blank.
    QStringList kept;
    std::vector<int> editorLine;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).trimmed().isEmpty()) {
            kept << lines.at(i);
            editorLine.push_back(i);
        }
    }
    m_aligned = WordAlignment::align(m_recognised, kept);
    // One entry for every editor line, blank lines included, so the line arguments of the query
    // methods are editor line numbers.
    m_lineWords.assign(size_t(lines.size()), {});
    for (int i = 0; i < int(m_aligned.size()); ++i) {
        const int line = m_aligned[size_t(i)].line;
        if (line >= 0 && line < int(editorLine.size()))
            m_lineWords[size_t(editorLine[size_t(line)])].push_back(i);
    }
}

const PageWord* WordOnPage::boxed(int line, int word) const
{
    if (line < 0 || line >= int(m_lineWords.size()))
        return nullptr;
    const std::vector<int>& words = m_lineWords[size_t(line)];
    if (word < 0 || word >= int(words.size()))
        return nullptr;
    const PageWord& w = m_aligned[size_t(words[size_t(word)])];
    // Words the user typed or changed report no box, even though the alignment gave them one.
    return (w.edited || w.box.isEmpty()) ? nullptr : &w;
}

QRectF WordOnPage::wordBox(int line, int word) const
{
    const PageWord* w = boxed(line, word);
    return w ? w->box : QRectF();
}

QRectF WordOnPage::lineBox(int line) const
{
    QRectF box;
    if (line < 0 || line >= int(m_lineWords.size()))
        return box;
    for (int index : m_lineWords[size_t(line)]) {
        const PageWord& w = m_aligned[size_t(index)];
        if (!w.edited && !w.box.isEmpty())
            box = box.isNull() ? w.box : box.united(w.box);
    }
    return box;
}

QVariantMap WordOnPage::wordAt(qreal x, qreal y) const
{
    // When boxes overlap, the first word in line order wins.
    for (int line = 0; line < int(m_lineWords.size()); ++line) {
        for (int word = 0; word < int(m_lineWords[size_t(line)].size()); ++word) {
            const PageWord* w = boxed(line, word);
            if (w && w->box.contains(QPointF(x, y)))
                return QVariantMap{{QStringLiteral("line"), line}, {QStringLiteral("word"), word}};
        }
    }
    return {};
}
