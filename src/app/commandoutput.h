#pragma once

#include <QString>
#include <cstdio>

// What a command tells its user, in the system's encoding, a line at a time.
// say() always ends the line; sayText() ends it only where the text does not.
void say(const QString &text, FILE *to = stderr);
void sayText(const QString &text, FILE *to);
