#pragma once
// Who hears about the adapter link: a status code for the error pane, the link lost, the link
// open again. Link code reports on whatever thread it runs; the receiver decides where the
// report is handled (the GUI's relay queues it for the user-interface thread, the command
// line handles it at once).

#include "platform/Refusal.h"

#include <memory>

class ILinkReporter
{
public:
    virtual ~ILinkReporter() = default;

    virtual void Error(unsigned nStatus) = 0;
    // A status code with its full reason; a reporter that shows only the status's text
    // takes Error.
    virtual void Refused(const SRefusal& refusal) { Error(refusal.status); }
    virtual void Disconnected() = 0;
    // The adapter arrived and its link opened.
    virtual void Connected() {}
};

using LinkReporterPtr = std::shared_ptr<ILinkReporter>;
