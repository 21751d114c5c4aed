// The error of an exchange object that cannot understand one of its attributes.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

class invalid_plx_error : public std::exception {
public:
    // `attribTag` 0: the error is not about one attribute.
    invalid_plx_error(std::uint32_t objectID, std::uint16_t objectTag, std::uint16_t attribTag = 0);

    const char* what() const noexcept override { return message_.c_str(); }

    std::uint32_t objectID;
    std::uint16_t objectTag;
    std::uint16_t attribTag;

private:
    std::string message_;
};
