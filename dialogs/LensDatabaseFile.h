// The lens database file "lensdb.dat" in the per-user data folder: UTF-8
// text without header, one entry per line of 14 tab-separated fields (the
// name in double quotes, then type, focal length, reserved, a, b, c, d,
// reserved, v1, v2, v3, x-shift, y-shift; numbers in the C conventions).
// Reading is lenient (unusable lines are skipped, unreadable numbers read as
// 0); writing replaces the file whole and atomically, so a failed write
// leaves the old file. Any thread; no messages.
#pragma once

#include "dialogs/LensDBEntry.h"

#include <QString>

#include <vector>

// A damaged or foreign file is not read beyond this size.
constexpr qint64 kMaxLensDatabaseBytes = 16 * 1024 * 1024;

// AppDataDir + "lensdb.dat".
QString lensDatabasePath();

// The entries of a file's text, in the file's order.
std::vector<lensDBEntry> parseLensDatabase(const QString& text);
// One entry's line, "\n" included.
QString lensDatabaseLine(const lensDBEntry& entry);
// Empty when the file is missing, unreadable or larger than the bound.
std::vector<lensDBEntry> readLensDatabase(const QString& path);
// True when the whole list reached the disk.
bool writeLensDatabase(const QString& path, const std::vector<lensDBEntry>& entries);

// The list order: names lowered with the C case mapping, then compared code
// by code; a prefix is less.
bool _lensDB_cmp(const lensDBEntry& first, const lensDBEntry& second);

// A name the file can carry: line breaks and tabs (which would split the
// line) become spaces, double quotes (lost on reading) are dropped, and the
// ends are trimmed.
QString storableLensName(const QString& name);
