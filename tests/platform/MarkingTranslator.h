#pragma once
// A translator that brackets every text of the contexts it is told, so that a test sees which
// texts went through translation and which did not.

#include <QTranslator>

#include <cstring>
#include <initializer_list>
#include <vector>

class CMarkingTranslator : public QTranslator
{
public:
    CMarkingTranslator(std::initializer_list<const char*> contexts) : m_contexts(contexts) {}

    bool isEmpty() const override { return false; }

    QString translate(const char* pszContext, const char* pszSource, const char* /*pszDisambiguation*/,
                      int /*n*/) const override
    {
        for (const char* pszKnown : m_contexts) {
            if (std::strcmp(pszKnown, pszContext) == 0)
                return QLatin1Char('[') + QString::fromUtf8(pszSource) + QLatin1Char(']');
        }
        return {};
    }

private:
    std::vector<const char*> m_contexts;
};
