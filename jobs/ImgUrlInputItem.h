#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One new image as the intake hands it to the image list: the image to
// recognise, the file the user added, the two per-image settings, and the
// intake's own failure if it already failed. A page of a document has the
// document as orgSrc and its page image (drawn when needed, see
// DocumentPages) as src; errStr without hasErr is a note for the item (a
// page drawn at reduced resolution).
struct ImgUrlInputItem
{
    QString src;
    QString orgSrc;
    bool pageDewarp = false;
    bool detectTables = false;
    bool hasErr = false;
    QString errStr;
};

Q_DECLARE_METATYPE(ImgUrlInputItem)
Q_DECLARE_METATYPE(QList<ImgUrlInputItem>)

// Registers the record and its list so they can cross threads in queued calls.
void registerImgUrlInputItemMetaTypes();
