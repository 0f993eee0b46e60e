#pragma once

#include "PageWords.h"

#include <QFile>
#include <QHash>
#include <QString>

#include <vector>

// A small PDF writer for searchable page images: one page per image, the
// image as it is stored (a JPEG file passed through as DCTDecode, anything
// else decoded and compressed losslessly with Flate) and the words as
// invisible text (rendering mode 3) laid over their boxes.
//
// The text uses one embedded glyph-less TrueType font (every glyph empty,
// every advance half an em) as an Identity-H composite font: each distinct
// character of the document gets a code of its own, and a ToUnicode map
// gives every code its character, so text of any script extracts as typed.
// Each word is set at the height of its box and stretched (horizontal
// scaling) to its width. The file is written as pages come, so memory stays
// at one page image.
class PdfWriter
{
public:
    PdfWriter() = default;
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Opens path for writing; false (with errorText) when it cannot be.
    bool open(const QString& path);

    // Adds a page: the image at imagePath turned clockwise by quarterTurns
    // quarter turns (besides the turn its own metadata asks for), and the
    // words, whose boxes are in pixels of a page pageSize large (the turned
    // image's size when pageSize is empty). The page measures the turned
    // image at its stored resolution (300 dpi when the file names none or
    // one below 100 dpi).
    bool addPage(const QString& imagePath, int quarterTurns, const QSizeF& pageSize,
                 const std::vector<PageWord>& words);

    // Writes the font, the page tree and the cross-reference table and
    // closes the file; false when a write failed.
    bool finish();

    QString errorText() const { return m_error; }

    // The glyph-less font program (a TrueType file).
    static QByteArray glyphLessFont();

private:
    int reserveObject();
    bool beginObject(int number);
    bool write(const QByteArray& bytes);
    bool writeStreamObject(int number, const QByteArray& dict, const QByteArray& data);
    bool fail(const QString& text);

    QFile m_file;
    qint64 m_offset = 0;
    std::vector<qint64> m_objectOffsets; // index = object number - 1
    std::vector<int> m_pages;
    QHash<uint, int> m_cids; // character -> code
    std::vector<uint> m_chars; // code - 1 -> character
    int m_fontObject = 0;
    int m_pagesObject = 0;
    int m_catalogObject = 0;
    QString m_error;
    bool m_failed = false;
};
