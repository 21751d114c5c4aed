// The exception of the binary format readers (the sketch readers raise it for the text form too, and the
// legacy drawing reader for its own format): a standard runtime error with a message.
#pragma once

#include <stdexcept>
#include <string>

class ffBinaryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
