// The process-wide decimal character: 0 until start-up sets '.'; the native model reader sets the one stored
// with the file it reads, other readers set '.' for the time of their work and restore the old one.
#pragma once

char GetDecimalSeparator();
void SetDecimalSeparator(char separator);
