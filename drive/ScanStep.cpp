/*
 * Converts between the words of a scan and its steps. ParseScanStep recognises a word by its
 * prefix or exact text, reads any value in it as the scan's value type, and refuses words that
 * make no sense for the pass. ScanStepText goes the other way, and NeedsPrevious tells which steps
 * compare with an earlier reading.
 */
#include "drive/ScanStep.h"

namespace {

std::uint32_t WidthMask(const SValueType& type)
{
    // Four bytes are handled apart because shifting a 32-bit value by 32 is undefined. Two bytes
    // give 0xFFFF.
    return type.nBytes == 4 ? 0xFFFFFFFFu : (1u << (8 * type.nBytes)) - 1;
}

} // namespace

// True for the conditions that describe a change, which cannot be judged from one reading alone.
bool SScanStep::NeedsPrevious() const
{
    switch (condition) {
    case EScanCondition::Changed:
    case EScanCondition::Unchanged:
    case EScanCondition::Increased:
    case EScanCondition::Decreased:
    case EScanCondition::IncreasedBy:
    case EScanCondition::DecreasedBy: return true;
    default: return false;
    }
}

std::optional<std::int64_t> ParseScanValue(const QString& strText, const SValueType& type, QString* pWhy)
{
    // The text is encoded to the type's bytes and decoded again, so the result is the value those
    // bytes stand for in that type. Four bytes are the room for the widest type.
    std::uint8_t bytes[4] = {};
    if (!EncodeValue(type, strText, bytes, pWhy))
        return std::nullopt;
    return DecodeValue(type, bytes);
}

std::optional<SScanStep> ParseScanStep(const QString& strWord, const SValueType& type, bool bFirst, QString* pWhy)
{
    const auto refuse = [&](const QString& strWhy) -> std::optional<SScanStep> {
        if (pWhy != nullptr)
            *pWhy = strWhy;
        return std::nullopt;
    };
    SScanStep step;
    QString strValueWhy;
    const auto value = [&](const QString& strText) { return ParseScanValue(strText, type, &strValueWhy); };

    if (strWord == QLatin1String("any")) {
        if (!bFirst)
            return refuse(QStringLiteral("'any' is for the first pass only"));
        // Returns the step untouched, so this rests on a new SScanStep having the condition Any.
        return step;
    }
    if (strWord.startsWith(QLatin1String("!="))) {
        step.condition = EScanCondition::NotEqual;
    } else if (strWord.startsWith(QLatin1Char('='))) {
        // The dots must follow at least one character, so "..5" is not taken as a range and ends
        // as no scan step.
        step.condition = EScanCondition::Equal;
    } else if (const qsizetype nDots = strWord.indexOf(QLatin1String("..")); nDots > 0) {
        const auto low = value(strWord.left(nDots));
        // The upper value is parsed only after the lower one succeeded, so strValueWhy still holds
        // the reason of the one that failed.
        const auto high = low ? value(strWord.mid(nDots + 2)) : std::nullopt;
        if (!high)
            return refuse(QStringLiteral("'%1': %2").arg(strWord, strValueWhy));
        // Equal bounds are allowed: "5..5" matches the single value 5.
        if (*low > *high)
            return refuse(QStringLiteral("'%1': the range's first value is above its last").arg(strWord));
        step.condition = EScanCondition::InRange;
        step.nValue = *low;
        step.nHigh = *high;
        return step;
    } else if (strWord == QLatin1String("changed") || strWord == QLatin1String("unchanged")
               || strWord == QLatin1String("inc") || strWord == QLatin1String("dec")) {
        step.condition = strWord == QLatin1String("changed")     ? EScanCondition::Changed
                         : strWord == QLatin1String("unchanged") ? EScanCondition::Unchanged
                         : strWord == QLatin1String("inc")       ? EScanCondition::Increased
                                                                 : EScanCondition::Decreased;
    } else if (strWord.startsWith(QLatin1String("inc:")) || strWord.startsWith(QLatin1String("dec:"))) {
        const auto by = value(strWord.mid(4));
        if (!by)
            return refuse(QStringLiteral("'%1': %2").arg(strWord, strValueWhy));
        step.condition = strWord.startsWith(QLatin1String("inc")) ? EScanCondition::IncreasedBy
                                                                 : EScanCondition::DecreasedBy;
        // The step is kept as an unsigned amount within the type's width. A parsed -1 becomes 0xFF
        // for one byte and 0xFFFF for two.
        step.nBy = static_cast<std::uint32_t>(*by) & WidthMask(type);
    } else {
        return refuse(QStringLiteral("'%1' is no scan step").arg(strWord));
    }

    // The value is parsed here for both forms, skipping one character for "=" and two for "!=".
    if (step.condition == EScanCondition::Equal || step.condition == EScanCondition::NotEqual) {
        const auto v = value(strWord.mid(step.condition == EScanCondition::Equal ? 1 : 2));
        if (!v)
            return refuse(QStringLiteral("'%1': %2").arg(strWord, strValueWhy));
        step.nValue = *v;
    }
    // "any" and V..W have returned by now, so "=V" is the only word left that may open a scan.
    if (bFirst && step.condition != EScanCondition::Equal)
        return refuse(QStringLiteral("'%1' cannot start a scan: give any, =V or V..W").arg(strWord));
    return step;
}

// Values come out in decimal whatever was typed, so "=0x10" reads "=16". An amount is shown as
// masked: a one-byte increase stored as 0xFF reads "inc:255".
QString ScanStepText(const SScanStep& step)
{
    switch (step.condition) {
    case EScanCondition::Any: return QStringLiteral("any");
    case EScanCondition::Equal: return QStringLiteral("=%1").arg(step.nValue);
    case EScanCondition::NotEqual: return QStringLiteral("!=%1").arg(step.nValue);
    case EScanCondition::InRange: return QStringLiteral("%1..%2").arg(step.nValue).arg(step.nHigh);
    case EScanCondition::Changed: return QStringLiteral("changed");
    case EScanCondition::Unchanged: return QStringLiteral("unchanged");
    case EScanCondition::Increased: return QStringLiteral("inc");
    case EScanCondition::Decreased: return QStringLiteral("dec");
    case EScanCondition::IncreasedBy: return QStringLiteral("inc:%1").arg(step.nBy);
    case EScanCondition::DecreasedBy: return QStringLiteral("dec:%1").arg(step.nBy);
    }
    return {};
}
