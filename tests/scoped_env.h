#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace velmora {

// Sets (or, given nullptr, unsets) one environment variable for a scope
// and puts back what was there.
class scoped_env {
public:
  scoped_env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      saved_ = old;
    assign(value);
  }
  ~scoped_env() { assign(saved_ ? saved_->c_str() : nullptr); }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

private:
  void assign(const char* value) {
    if (value)
      setenv(name_, value, 1);
    else
      unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> saved_;
};

}  // namespace velmora
