#include "OcrImgItem.h"

#include "OcrResultsBlob.h"

#include "TesseractHtml.h"
#include "TesseractTableResult.h"

#include <QMutexLocker>
#include <QRegularExpression>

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
    // Items read from a project and made by tests set the two flags; the
    // state follows them.
    const State now = state();
    if (value && now != Queued && now != Running)
        setStateOnly(Running);
    else if (!value && (now == Queued || now == Running))
        setStateOnly(isSuc() ? Done : Failed);
}

bool OcrImgItem::isSuc() const
{
    return m_isSuc.get();
}

void OcrImgItem::setIsSuc(bool value)
{
    if (m_isSuc.set(value))
        emit isSucChanged();
    const State now = state();
    if (now == Done || now == Failed)
        setStateOnly(value ? Done : Failed);
}

OcrImgItem::State OcrImgItem::state() const
{
    return m_state.get();
}

void OcrImgItem::setStateOnly(State value)
{
    if (m_state.set(value))
        emit stateChanged();
}

void OcrImgItem::setState(State value)
{
    setStateOnly(value);
    if (m_isRunning.set(value == Queued || value == Running))
        emit isRunningChanged();
    if (value != Queued && value != Running && m_isSuc.set(value == Done))
        emit isSucChanged();
}

QString OcrImgItem::warning() const
{
    return m_warning.get();
}

void OcrImgItem::setWarning(const QString& value)
{
    if (m_warning.set(value))
        emit warningChanged();
}

void OcrImgItem::bumpImageRevision()
{
    m_imageRevision.set(m_imageRevision.get() + 1);
    emit imageRevisionChanged();
}

QString OcrImgItem::intakeNote() const
{
    return m_intakeNote.get();
}

void OcrImgItem::setIntakeNote(const QString& value)
{
    m_intakeNote.set(value);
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

void OcrImgItem::setTurn(int quarterTurns, bool byUser)
{
    const bool turned = m_turn.set(((quarterTurns % 4) + 4) % 4);
    const bool chosen = m_turnByUser.set(byUser);
    if (turned || chosen)
        emit turnChanged();
}

QString OcrImgItem::htmlResult() const
{
    return m_htmlResult.get();
}

void OcrImgItem::setHtmlResult(const QString& value)
{
    if (!m_htmlResult.set(value))
        return;
    emit htmlResultChanged();
    if (m_doubtfulCount.set(countDoubtfulWords(value)))
        emit doubtfulCountChanged();
}

int OcrImgItem::countDoubtfulWords(const QString& html)
{
    // The recognition writes "background-color:#FFFFAB", the editor's
    // document " background-color:#ffffab;"; a run of marked text between
    // other markup is one word (the spaces between words are not marked).
    static const QRegularExpression marked(
        QStringLiteral("<span[^>]*background-color:\\s*#ffffab[^>]*>([^<]*)</span>"),
        QRegularExpression::CaseInsensitiveOption);
    int count = 0;
    auto it = marked.globalMatch(html);
    while (it.hasNext()) {
        const QString text = it.next().captured(1);
        if (!text.trimmed().isEmpty() && text != QLatin1String("&nbsp;"))
            ++count;
    }
    return count;
}

void OcrImgItem::pushUndo(const QString& before)
{
    m_undo << before;
    m_redo.clear();
    emit undoChanged();
}

QString OcrImgItem::takeUndo(const QString& current)
{
    if (m_undo.isEmpty())
        return QString();
    m_redo << current;
    const QString back = m_undo.takeLast();
    emit undoChanged();
    return back;
}

QString OcrImgItem::takeRedo(const QString& current)
{
    if (m_redo.isEmpty())
        return QString();
    m_undo << current;
    const QString again = m_redo.takeLast();
    emit undoChanged();
    return again;
}

bool OcrImgItem::canUndo() const
{
    return !m_undo.isEmpty();
}

bool OcrImgItem::canRedo() const
{
    return !m_redo.isEmpty();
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

QByteArray OcrImgItem::serializeResults() const
{
    QMutexLocker lock(&m_lock);
    return OcrResultsBlob::write(m_results, m_geometry);
}

void OcrImgItem::deserializeResults(const QByteArray& blob)
{
    PageGeometry geometry;
    setResults(OcrResultsBlob::read(blob, &geometry));
    setPageGeometry(geometry);
}

PageGeometry OcrImgItem::pageGeometry() const
{
    QMutexLocker lock(&m_lock);
    return m_geometry;
}

void OcrImgItem::setPageGeometry(const PageGeometry& geometry)
{
    QMutexLocker lock(&m_lock);
    m_geometry = geometry;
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
