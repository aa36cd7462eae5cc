// The I/O error raised when a read or write fails after its file was opened.
#pragma once

#include <stdexcept>
#include <string>

namespace pellmar {

// what() is the run-time text shown to the user ("Read beyond end of file",
// "Disk full", ...).
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user-facing text of an errno value: "Disk full" for a full disk or
// quota, the system's own text otherwise.
std::string InOutErrorText(int err);

}  // namespace pellmar
