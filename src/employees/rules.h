#pragma once

#include <QString>

// The numeric test used by the ID, search and year rules: the whole text,
// apart from leading and trailing spaces, reads as one number (optional sign,
// digits with at most one decimal point, optional exponent E and a signed
// integer). Blank text, any other letter, an inner space or a second number
// make it false. Only the ASCII digits 0-9 count.
bool isNumeric(const QString &text);

// Removes U+0020 at both ends; other white space stays.
QString trimSpaces(const QString &text);
