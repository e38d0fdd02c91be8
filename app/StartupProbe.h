#pragma once
// For the start-up benchmark: with PALOMIR_EXIT_AFTER_FIRST_PAINT set, the program quits as
// soon as every hex view has painted once, so the time from process start to a usable window
// can be measured from outside; it prints "first-paint NS" (the steady clock in nanoseconds)
// on standard output at that moment. Does nothing otherwise.

class QApplication;

void InstallStartupProbe(QApplication& app, int nViews);
