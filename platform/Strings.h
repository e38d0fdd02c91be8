#pragma once
// The string table: texts the program shows, looked up by resource id and translated.

#include <QString>

#include <cstdint>

// True and the text when a string with that id exists; out is left alone otherwise.
bool LoadString(std::uint32_t nId, QString& out);
// The text, or an empty string when no string has that id.
QString LoadString(std::uint32_t nId);
