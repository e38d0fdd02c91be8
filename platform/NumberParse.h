#pragma once
// The one number syntax of every dialog and bar: decimal digits, or "0x" and hex digits,
// nothing else (no blanks, signs or suffixes). Too large for 32 bits saturates at 0xFFFFFFFF.

#include <QString>

#include <cstdint>

bool ParseNumber(const QString& strText, std::uint32_t& nValue);

// The script variant: also gives the width in bytes. Upper-cases strText in place.
bool ParseScriptNumber(QString& strText, std::uint32_t& nValue, int& nWidth);
