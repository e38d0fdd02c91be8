#pragma once
// What the Python module raises for a refusal or a failure: the first status code and every
// line palomir-cli would print on stderr for the same run ("line 7: Invalid data: ...").

#include <QString>

#include <cstdint>
#include <stdexcept>

class CSessionError : public std::runtime_error
{
public:
    CSessionError(unsigned nStatus, const QString& strText, std::uint32_t nScriptLine = 0)
        : std::runtime_error(strText.toStdString()), m_nStatus(nStatus), m_nScriptLine(nScriptLine)
    {
    }
    unsigned Status() const { return m_nStatus; }
    // The script line the status refused; 0 for none.
    std::uint32_t ScriptLine() const { return m_nScriptLine; }

private:
    unsigned m_nStatus;
    std::uint32_t m_nScriptLine;
};

// A run the caller stopped (IRunWatch::Poll said so) before it ended, with nothing failed.
class CRunStopped : public std::exception
{
public:
    const char* what() const noexcept override { return "stopped"; }
};
