#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// One list-mode field of an image: a stretch of words that stands apart on
// its line, and the confidence of its least certain word (100 when edited).
class OcrImgItemField
{
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(int conf MEMBER conf)
public:
    QString text;
    int conf = 100;

    bool operator==(const OcrImgItemField& other) const
    {
        return text == other.text && conf == other.conf;
    }
    bool operator!=(const OcrImgItemField& other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(OcrImgItemField)
