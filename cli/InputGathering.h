#pragma once

#include "ImgUrlInputItem.h"

#include <QList>
#include <QStringList>

#include <atomic>

class QIODevice;

// Turns the INPUT arguments into image records for the image list, in the
// order given: a file is taken as it is (a PDF document becomes one record
// per page, drawn when recognised); a folder contributes its images and PDF
// documents, recursively, in file-name order, followed by a failed record for
// each entry whose name cannot be opened; "-" reads stdinList: an image or PDF
// document when its first bytes are one of the types the program reads (PNG,
// JPEG, TIFF, BMP, PDF), copied into the private temporary folder and taken
// from there (stdinImageFiles), else one path per line. A path that does not
// exist becomes a failed record, so it is reported with the other failures.
// Of PDF documents and TIFF files of several pages, the pages pageRange
// chooses are taken ("1-3,7", empty for all; parts past a document's end give
// a failed record). When *cancel becomes true, the intake stops, the page
// folders made so far are removed and the result is empty.
QList<ImgUrlInputItem> gatherInputs(const QStringList& inputs, QIODevice* stdinList,
                                    bool pageDewarp, bool detectTables,
                                    const std::atomic<bool>* cancel = nullptr,
                                    const QString& pageRange = QString());

// Replaces the first "-" in *inputs by what standard input (device) holds,
// as gatherInputs reads it: the path of the copy of an image or PDF
// document, or the paths listed one per line; a further "-" is dropped
// (standard input is read once). False, with *error, when the image could
// not be copied.
bool expandStandardInput(QStringList* inputs, QIODevice* device, QString* error);

// The copies of standard input's image made by gatherInputs, and their
// removal (the program removes them before it ends; a project that keeps
// such a page keeps its text, not the image).
QStringList stdinImageFiles();
void removeStdinImageFiles();

// The paths a folder contributes: files the program takes in
// (ImageFileTypes::isAccepted: the image types and PDF documents, any letter
// case), hidden entries and linked folders left out, each folder's entries in
// file-name order, sub-folders where their names fall. Entries whose names
// cannot be opened through Qt (ImageFileTypes::unrepresentableEntries) are added to
// *unrepresentable, when given, from the folder and its sub-folders.
QStringList folderFiles(const QString& folder, QStringList* unrepresentable = nullptr);

