#include "platform/Logging.h"

// Info and above by default: a user sees no debug chatter unless the rules ask for it.
Q_LOGGING_CATEGORY(lcUsb, "palomir.usb", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLink, "palomir.link", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSim, "palomir.sim", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "palomir.ui", QtInfoMsg)
