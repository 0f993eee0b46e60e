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

QString OcrImgItem::src() const
{
    return m_src.get();
}

void OcrImgItem::setSrc(const QString& value)
{
    if (m_src.set(value))
        emit srcChanged();
}

QString OcrImgItem::orgSrc() const
{
    return m_orgSrc.get();
}

void OcrImgItem::setOrgSrc(const QString& value)
{
    if (m_orgSrc.set(value))
        emit orgSrcChanged();
}

bool OcrImgItem::isRunning() const
{
    return m_isRunning.get();
}

void OcrImgItem::setIsRunning(bool value)
{
    if (m_isRunning.set(value))
        emit isRunningChanged();
}

bool OcrImgItem::isSuc() const
{
    return m_isSuc.get();
}

void OcrImgItem::setIsSuc(bool value)
{
    if (m_isSuc.set(value))
        emit isSucChanged();
}

QString OcrImgItem::errStr() const
{
    return m_errStr.get();
}

void OcrImgItem::setErrStr(const QString& value)
{
    if (m_errStr.set(value))
        emit errStrChanged();
}

bool OcrImgItem::pageDewarp() const
{
    return m_pageDewarp.get();
}

void OcrImgItem::setPageDewarp(bool value)
{
    if (m_pageDewarp.set(value))
        emit pageDewarpChanged();
}

bool OcrImgItem::detectTables() const
{
    return m_detectTables.get();
}

void OcrImgItem::setDetectTables(bool value)
{
    if (m_detectTables.set(value))
        emit detectTablesChanged();
}

QString OcrImgItem::htmlResult() const
{
    return m_htmlResult.get();
}

void OcrImgItem::setHtmlResult(const QString& value)
{
    if (m_htmlResult.set(value))
        emit htmlResultChanged();
}

QString OcrImgItem::mainlang() const
{
    return m_mainlang.get();
}

void OcrImgItem::setMainlang(const QString& value)
{
    if (m_mainlang.set(value))
        emit mainlangChanged();
}

QVariantList OcrImgItem::otherlangs() const
{
    return m_otherlangs.get();
}

void OcrImgItem::setOtherlangs(const QVariantList& value)
{
    if (m_otherlangs.set(value))
        emit otherlangsChanged();
}

QString OcrImgItem::saveErr() const
{
    return m_saveErr.get();
}

void OcrImgItem::setSaveErr(const QString& value)
{
    if (m_saveErr.set(value))
        emit saveErrChanged();
}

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
    return m_fields.get();
}

void OcrImgItem::setFields(const QList<OcrImgItemField>& fields)
{
    m_fields.set(fields);
}

int OcrImgItem::fieldCount() const
{
    return m_fields.get().size();
}

OcrImgItemField OcrImgItem::field(int index) const
{
    return fields().value(index);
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
    const QString main = mainlang();
    if (!main.isEmpty())
        langs << main;
    for (const QVariant& other : otherlangs())
        langs << other.toString();
    const QString joined = langs.join(QLatin1Char('+'));
    return joined.isEmpty() ? QStringLiteral("eng") : joined;
}
