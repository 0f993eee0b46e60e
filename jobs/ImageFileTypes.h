#pragma once

#include <QString>
#include <QStringList>

// The one rule for which files the program takes in: the image types the
// recognition reads and PDF documents. A drop on the window, the file dialog,
// the intake and the converter's folder walk all ask here, so a type taken by
// one road is taken by all of them.
//
// A file's type is the extension of its name (the text after the last dot of
// the part after the last "/"), compared without regard to letter case. Both
// plain paths and file URLs are understood.
namespace ImageFileTypes {

// Image extensions in lower case: the JPEG family (jpg, jpeg, jpe, jfif, jif,
// jfi), png, bmp and both spellings of TIFF (tif, tiff).
const QStringList& imageExtensions();

// The document extension, "pdf".
QString pdfExtension();

// The extension of path or URL as written (empty when the name has no dot).
QString extensionOf(const QString& pathOrUrl);

bool isImage(const QString& pathOrUrl);
bool isPdf(const QString& pathOrUrl);
// An image or a PDF document.
bool isAccepted(const QString& pathOrUrl);

// The entries of urls that name an accepted file, in their order and as
// written: local file URLs and plain paths. Other addresses (http, qrc) are
// left out, since the intake reads local files only.
QStringList acceptedUrls(const QStringList& urls);

// urls with every local folder among them replaced by the file URLs of the
// files directly in it, in name order (letter case aside, numbers by their
// value: "page2" before "page10"); other entries stay as written. Which of
// them the program takes is acceptedUrls' concern.
QStringList withFolderContents(const QStringList& urls);

// Name filters for a file dialog: "Support Files(...)" with every accepted
// extension written out in lower and in upper case ("*.png *.PNG"), which
// every dialog implementation matches, then "All files (*)".
QStringList dialogNameFilters();

// withFolderContents gives a file whose name Qt cannot represent as its
// escaped path with this fragment; the intake makes it a failed record with
// unrepresentableReason (the sentence for the escaped path).
QString unrepresentableMark();
bool isUnrepresentable(const QString& url);
QString unrepresentableReason(const QString& shownPath);

// The sub-folders and the files the program would take in (by extension)
// directly in folder whose names are not valid in the locale's encoding:
// Qt decodes a file name from that encoding, such a name does not come back
// to the same bytes, and QDir never lists it. Each is given as the folder's
// path, "/" and the name with its invalid bytes shown as \xNN, in byte
// order. A folder's intake reports them as failed records ("skipped: the
// name is not valid in the system's encoding ...") so none vanishes silently.
QStringList unrepresentableEntries(const QString& folder);


} // namespace ImageFileTypes
