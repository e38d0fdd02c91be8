/*
 * Prints one result as a table row, judged by measured over floor; a floor not above zero gives
 * ratio 0.
 */
#include "BenchSupport.h"

#include <cstdio>

void PrintRow(const char* pszName, double measured, double floor, double goal, const char* pszUnit)
{
    const double ratio = floor > 0 ? measured / floor : 0.0;
    std::printf("| %-11s | %12.3f %-3s | %12.3f %-3s | %6.2f | <= %g | %s |\n", pszName, measured, pszUnit, floor,
                pszUnit, ratio, goal, ratio <= goal ? "met" : "MISSED");
    std::fflush(stdout);
}
