#pragma once

#include "PageWords.h"

#include <QString>
#include <QStringList>

#include <vector>

// The text of an item as the user left it, placed on the recognised words.
//
// The edited text is aligned to the recognised words line by line: first the
// edited lines to the recognised lines (an edit distance over lines whose
// cost is the word edit distance within them; a line may also take two
// lines of the other side, for lines joined or split), then the words of the
// matched lines to each other (an edit distance on words). Then:
// - an unchanged word keeps its box and confidence;
// - a replaced word takes the box of the word it replaces; several words in
//   place of others on one line (a word split in two, two words joined)
//   share the replaced words' extent in proportion to their characters;
// - an inserted word takes a box in the gap beside its left neighbour (or
//   right, at the start of a line): at the line's character width when the
//   gap is wide enough (at the end or start of a line it always is: the box
//   may reach into the margin or past the page, which the caller clips),
//   squeezed into a narrower gap of at least 2 pixels, and sharing the
//   neighbour's box when there is no gap; a line of its own goes below the
//   line before it, as high as that line;
// - a deleted word disappears.
// Edited and inserted words have confidence 100 and edited set. Words come in
// the edited text's order; line numbers the edited lines (from 0), block is
// that of the recognised words the line took its place from.
// An edited word that has nowhere to go (no recognised word on the page at
// all) gets an empty box.
//
// Plain functions on values, fast enough for the GUI thread on one item (a
// page of 500 words aligns in about a millisecond).
namespace WordAlignment {

// The lines of an item's HTML as text (paragraphs, line breaks and table
// cells each end a line), blank lines left out. Non-breaking spaces are
// spaces.
QStringList linesOfHtml(const QString& html);

// The edited lines aligned to the recognised words (see above).
std::vector<PageWord> align(const std::vector<PageWord>& recognised, const QStringList& editedLines);

// The words of an item as the user left them: when html is the editor's
// (the user edited the text) the edited lines aligned to recognised,
// otherwise exactly recognised.
std::vector<PageWord> wordsAsLeft(const std::vector<PageWord>& recognised, const QString& html);

// True when html is the editor's rich text (which the recognition never
// writes).
bool isEditedHtml(const QString& html);

} // namespace WordAlignment
