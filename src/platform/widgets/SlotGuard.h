#pragma once

#include <stdexcept>

// An error whose message the user has already been shown; whoever catches it only logs it.
class ReportedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Logs a failed command at error severity as "name : message" and shows the message, unless it
// is a ReportedError. Never throws.
void reportCommandFailure(const char* name, const std::exception* error, bool alreadyShown);

// Runs one command so that no exception reaches Qt's event loop.
template <class Command>
void runGuarded(const char* name, Command&& command) noexcept
{
    try {
        command();
    } catch (const ReportedError& e) {
        reportCommandFailure(name, &e, true);
    } catch (const std::exception& e) {
        reportCommandFailure(name, &e, false);
    } catch (...) {
        reportCommandFailure(name, nullptr, false);
    }
}
