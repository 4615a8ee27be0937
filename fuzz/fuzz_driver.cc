// Fuzzes the whole program in-process: the input, split at NUL bytes, is the
// argument vector. Whatever it is, the output must be exactly the usage
// text, exactly one known message, or a whole result.
#if VELMORA_FUZZ_LIBIDN2
#include <idn2.h>
#else
#include <idna.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver.h"
#include "invariants.h"

namespace {

using fuzz::require;

std::string usage_text() {
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  velmora::print_usage(out);
  std::fclose(out);
  std::string usage(text, length);
  std::free(text);
  return usage;
}

// The IDNA library's text for a result code.
const char* conversion_text(int code) {
#if VELMORA_FUZZ_LIBIDN2
  return idn2_strerror(code);
#else
  return idna_strerror(static_cast<Idna_rc>(code));
#endif
}

// "ToASCII() failed (%d): %s\n" with the library's own text for the code.
bool is_conversion_message(const std::string& output) {
  int code = 0;
  if (std::sscanf(output.c_str(), "ToASCII() failed (%d)", &code) != 1 || code == 0)
    return false;
  char expected[256];
  std::snprintf(expected, sizeof expected, "ToASCII() failed (%d): %s\n", code, conversion_text(code));
  return output == expected;
}

// A whole result: no line break anywhere, raw or escaped in the encoded
// word (whose escaped text holds no "?", so its first "?= " ends it).
bool is_result(std::string_view output) {
  if (output.empty() || output.back() != '>' || output.find_first_of("\r\n") != std::string_view::npos)
    return false;
  if (output.front() == '<')
    return true;
  if (output.rfind("=?", 0) != 0)
    return false;
  std::string_view word = output.substr(0, output.find("?= "));
  return word.find("=0A") == std::string_view::npos && word.find("=0D") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The character set then comes from the locale, and -c reads the domain in it.
  unsetenv("CHARSET");
  setenv("LANG", "C.UTF-8", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string usage = usage_text();

  std::vector<std::string> arguments{"velmora"};
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t start = 0; start <= input.size();) {
    std::size_t end = std::min(input.find('\0', start), input.size());
    arguments.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  int status = velmora::run(static_cast<int>(arguments.size()), argv.data(), out);
  std::fclose(out);
  std::string output(text, length);
  std::free(text);

  const bool result = is_result(output);
  require(result || output == usage || fuzz::is_fixed_message(output) || is_conversion_message(output));
  require((status == 0) == result);
  require(status == 0 || status == 1);
  require(std::getenv("CHARSET") == nullptr);
  return 0;
}
