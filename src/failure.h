#pragma once

#include <exception>
#include <string>

namespace velmora {

// Thrown by a stage that refuses the input; what() is the exact text the
// driver writes before it returns status 1.
class failure : public std::exception {
public:
  explicit failure(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

private:
  std::string message_;
};

// The failure of a domain conversion: "ToASCII() failed (CODE): TEXT" and
// a line end, with the IDNA library's result code and its text for it.
failure conversion_failure(int code, const char* text);

}  // namespace velmora
