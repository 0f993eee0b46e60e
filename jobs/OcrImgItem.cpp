#include "OcrImgItem.h"

#include "ItemStore.h"
#include "OcrImgModel.h"
#include "OcrResultsBlob.h"

#include "OcrProjectDb.h"
#include "TesseractHtml.h"
#include "TesseractTableResult.h"

#include <QMutexLocker>

OcrImgItem::OcrImgItem(QObject* parent)
    : QObject(parent)
{
}

OcrImgItem::~OcrImgItem() = default;

template <typename T>
bool OcrImgItem::store(T& member, const T& value)
{
    QMutexLocker lock(&m_lock);
    if (member == value)
        return false;
    member = value;
    return true;
}

#define OCR_ITEM_ACCESSORS(Type, name, Setter, member)                                             \
    Type OcrImgItem::name() const                                                                  \
    {                                                                                              \
        QMutexLocker lock(&m_lock);                                                                \
        return member;                                                                             \
    }                                                                                              \
    void OcrImgItem::Setter(const Type& value)                                                     \
    {                                                                                              \
        if (store(member, value))                                                                  \
            emit name##Changed();                                                                  \
    }

#define OCR_ITEM_BOOL_ACCESSORS(name, Setter, member)                                              \
    bool OcrImgItem::name() const                                                                  \
    {                                                                                              \
        QMutexLocker lock(&m_lock);                                                                \
        return member;                                                                             \
    }                                                                                              \
    void OcrImgItem::Setter(bool value)                                                            \
    {                                                                                              \
        if (store(member, value))                                                                  \
            emit name##Changed();                                                                  \
    }

OCR_ITEM_ACCESSORS(QString, src, setSrc, m_src)
OCR_ITEM_ACCESSORS(QString, orgSrc, setOrgSrc, m_orgSrc)
OCR_ITEM_ACCESSORS(QString, errStr, setErrStr, m_errStr)
OCR_ITEM_ACCESSORS(QString, htmlResult, setHtmlResult, m_htmlResult)
OCR_ITEM_ACCESSORS(QString, mainlang, setMainlang, m_mainlang)
OCR_ITEM_ACCESSORS(QVariantList, otherlangs, setOtherlangs, m_otherlangs)
OCR_ITEM_ACCESSORS(QString, saveErr, setSaveErr, m_saveErr)
OCR_ITEM_BOOL_ACCESSORS(isRunning, setIsRunning, m_isRunning)
OCR_ITEM_BOOL_ACCESSORS(isSuc, setIsSuc, m_isSuc)
OCR_ITEM_BOOL_ACCESSORS(pageDewarp, setPageDewarp, m_pageDewarp)
OCR_ITEM_BOOL_ACCESSORS(detectTables, setDetectTables, m_detectTables)

#undef OCR_ITEM_ACCESSORS
#undef OCR_ITEM_BOOL_ACCESSORS

void OcrImgItem::start()
{
    if (auto* model = qobject_cast<OcrImgModel*>(parent()))
        model->queueRun(this);
}

void OcrImgItem::updateHtml2ProjectDb(QString html)
{
    // An item whose earlier save failed may have no row, or an outdated one:
    // then the whole item is written, the edited text with it.
    if (!saveErr().isEmpty()) {
        ItemStore::saveWithFields(this);
        return;
    }
    ItemStore::report(this, OcrProjectDb::instance(true)->updateHtml(src(), html));
}

QByteArray OcrImgItem::serializeResults() const
{
    QMutexLocker lock(&m_lock);
    return OcrResultsBlob::write(m_results);
}

void OcrImgItem::deserializeResults(const QByteArray& blob)
{
    setResults(OcrResultsBlob::read(blob));
}

void OcrImgItem::setResults(TesseractResults results)
{
    TesseractResults old;
    {
        QMutexLocker lock(&m_lock);
        old.swap(m_results);
        m_results = std::move(results);
    }
    // old releases the previous results here, outside the lock.
}

void OcrImgItem::withResults(const std::function<void(const TesseractResults&)>& f) const
{
    QMutexLocker lock(&m_lock);
    f(m_results);
}

int OcrImgItem::resultCount() const
{
    QMutexLocker lock(&m_lock);
    return static_cast<int>(m_results.size());
}

std::vector<int32_t> OcrImgItem::tableColumnPercents(int index) const
{
    QMutexLocker lock(&m_lock);
    int seen = 0;
    for (const auto& result : m_results) {
        const auto* table = dynamic_cast<const TesseractTableResult*>(result.get());
        if (!table)
            continue;
        if (seen++ == index)
            return table->columnPercents();
    }
    return {};
}

QList<OcrImgItemField> OcrImgItem::fields() const
{
    QMutexLocker lock(&m_lock);
    return m_fields;
}

void OcrImgItem::setFields(const QList<OcrImgItemField>& fields)
{
    QMutexLocker lock(&m_lock);
    m_fields = fields;
}

int OcrImgItem::fieldCount() const
{
    QMutexLocker lock(&m_lock);
    return m_fields.size();
}

OcrImgItemField OcrImgItem::field(int index) const
{
    QMutexLocker lock(&m_lock);
    return index >= 0 && index < m_fields.size() ? m_fields.at(index) : OcrImgItemField();
}

void OcrImgItem::rebuildFields(int gapFactor)
{
    QList<OcrImgItemField> fields;
    withResults([&](const TesseractResults& results) {
        for (const TesseractLine& line : tesseract_results2lines(results, gapFactor)) {
            OcrImgItemField field;
            field.text = QString::fromStdString(lineText(line));
            for (const TesseractWord& word : line.words) {
                if (word.confidence < field.conf)
                    field.conf = static_cast<int>(word.confidence);
            }
            fields << field;
        }
    });
    setFields(fields);
    // An item not yet stored has no row for its fields to hang on.
    if (!saveErr().isEmpty())
        ItemStore::saveWithFields(this);
    else
        ItemStore::report(this, ItemStore::saveItemFields(OcrProjectDb::instance(true), this));
}

QString OcrImgItem::languageString() const
{
    QStringList langs;
    {
        QMutexLocker lock(&m_lock);
        if (!m_mainlang.isEmpty())
            langs << m_mainlang;
        for (const QVariant& other : m_otherlangs)
            langs << other.toString();
    }
    const QString joined = langs.join(QLatin1Char('+'));
    return joined.isEmpty() ? QStringLiteral("eng") : joined;
}
