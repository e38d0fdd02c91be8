#pragma once
// Qt logging categories of the program. Debug output is off unless asked for, e.g.
// QT_LOGGING_RULES="palomir.*.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUsb)   // palomir.usb: the libusb back end, controller open and close, hotplug
Q_DECLARE_LOGGING_CATEGORY(lcLink)  // palomir.link: which back end a run uses, link failures
Q_DECLARE_LOGGING_CATEGORY(lcSim)   // palomir.sim: the simulated adapter, its folder, plug events
Q_DECLARE_LOGGING_CATEGORY(lcUi)    // palomir.ui: the main frame's connect and device-change handling
