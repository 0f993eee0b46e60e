#pragma once

#include "ImgUrlInputItem.h"

#include <QList>
#include <QStringList>

#include <atomic>

class QIODevice;

// Turns the INPUT arguments into image records for the image list, in the
// order given: a file is taken as it is (a PDF document becomes one record
// per page, drawn when recognised); a folder contributes its
// images and PDF documents, recursively, in file-name order; "-" reads one
// path per line from stdinList. A path that does not exist becomes a failed
// record, so it is reported with the other failures. Of PDF documents and
// TIFF files of several pages, the pages pageRange chooses are taken
// ("1-3,7", empty for all; parts past a document's end give a failed
// record). When *cancel becomes true, the intake stops, the page folders
// made so far are removed and the result is empty.
QList<ImgUrlInputItem> gatherInputs(const QStringList& inputs, QIODevice* stdinList,
                                    bool pageDewarp, bool detectTables,
                                    const std::atomic<bool>* cancel = nullptr,
                                    const QString& pageRange = QString());

// The paths a folder contributes: files the program takes in
// (ImageFileTypes::isAccepted: the image types and PDF documents, any letter
// case), hidden entries and linked folders left out, each folder's entries in
// file-name order, sub-folders where their names fall.
QStringList folderFiles(const QString& folder);
