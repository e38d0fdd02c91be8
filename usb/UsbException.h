#pragma once

#include <exception>

// The adapter link failed. Carries nothing: every catcher reports status 150.
class CUsbException : public std::exception
{
public:
    const char* what() const noexcept override { return "USB link failure"; }
};
