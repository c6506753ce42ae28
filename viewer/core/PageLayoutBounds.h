#pragma once

#include <QStringView>
#include <QtGlobal>

// What a page may ask of the rich-text layout before it is given to it. That
// layout takes time that doubles with every table around a piece of text (a
// table measures its cells more than once, and each cell measures the tables
// inside it again), grows faster than the number of cells in a table, and runs
// on the window's own thread, where nothing can stop it; very deep nesting
// overflows its stack. A page is therefore measured first, by a scan that reads
// the markup the way the layout's parser does, and one that would cost too much
// is not laid out at all.
//
// The bounds leave the worst page allowed well under a second on a slow
// machine, while a shop's page (a few tables, a few hundred cells, tens of
// kilobytes) is far inside them.
namespace PageLayoutBounds {

// Elements open at once, the implied ones included.
constexpr int kMaxDepth = 64;
// The layout's work, in characters laid out once: a character inside n tables
// counts 2^n; an element counts as kElementWork characters, a table cell as
// kCellWork more, and a picture (whose line is measured again for each one
// it holds) as kPictureWork more, each inside its tables as a character is.
constexpr qint64 kMaxWork = 128 * 1024;
constexpr qint64 kElementWork = 8;
constexpr qint64 kCellWork = 32;
constexpr qint64 kPictureWork = 128;

struct Cost
{
    int depth = 0;   // the most elements open at once
    int tables = 0;  // the most tables one inside another in the document
    qint64 work = 0; // as for kMaxWork
};

// The cost of `html` laid out as rich text. The scan stops as soon as a bound
// is passed, so what it returns then is only known to be too much.
Cost htmlCost(QStringView html);

bool fits(const Cost &cost);
// Whether the layout may be given the page `text`, as rich text (`html`) or as
// plain text.
bool fits(QStringView text, bool html);

} // namespace PageLayoutBounds
