#pragma once
// One line of a write script ("address value"), already without its line end, checked and
// turned into the write the adapter receives.

#include <QByteArray>
#include <QString>

#include <cstdint>

struct SScriptWrite
{
    std::uint32_t nAddress = 0;
    std::uint32_t nValue = 0;  // as handed to WriteMemory: a 16-bit value has its bytes exchanged
    unsigned nWidth = 0;       // 1 or 2
};

// Upper-cases a to z only; every other byte stays as it is.
QString UpperCaseScriptLine(const QByteArray& line);

// The address part: the longest run of "X0123456789ABCDEF" from the start. The data part:
// everything after the first blank, or the whole line when it has none.
void SplitScriptLine(const QString& strUpper, QString& strAddress, QString& strData);

// STATUS_OK and the write, or STATUS_INVALID_ADDRESS (157) / STATUS_INVALID_DATA (158).
unsigned ParseScriptLine(const QByteArray& line, SScriptWrite& write);
