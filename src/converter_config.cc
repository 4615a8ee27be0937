#include "converter_config.h"

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace velmora {
namespace {

// What reading one configuration found of a character set.
enum class configured { named, not_named, unreadable, out_of_memory };

// What a failure to open a configuration file or directory with `error`
// says: out of memory; unreadable, for want of a descriptor or permission;
// or nothing there, which names nothing.
configured opening_failure(int error) {
  if (error == ENOMEM)
    return configured::out_of_memory;
  if (error == EMFILE || error == ENFILE || error == EACCES)
    return configured::unreadable;
  return configured::not_named;
}

// Whether `line` (a line of a gconv-modules file) names `wanted` (upper
// case, ending in "//") as an alias or as either end of a module.
bool line_names(std::string_view line, std::string_view wanted) {
  std::string_view words[3];
  std::size_t count = 0;
  for (std::size_t i = 0; i < line.size() && count < 3;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
      ++i;
    if (i > start)
      words[count++] = std::string_view(line.data() + start, i - start);
  }
  auto same = [wanted](std::string_view word) {
    if (word.size() != wanted.size())
      return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if ((word[i] >= 'a' && word[i] <= 'z' ? word[i] - ('a' - 'A') : word[i]) != wanted[i])
        return false;
    return true;
  };
  if (words[0] == "alias")
    return same(words[1]);
  return words[0] == "module" && (same(words[1]) || same(words[2]));
}

// Whether the gconv-modules file at `path` names `name`, read line by line
// through a buffer (a line longer than it is passed over); where
// `upper_case`, the file spells every name in upper case.
configured file_names(const char* path, std::string_view name, bool upper_case) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return opening_failure(errno);
  configured found = configured::not_named;
  char text[4096];
  std::size_t held = 0;
  for (ssize_t got; found == configured::not_named && (got = read(fd, text + held, sizeof text - held)) > 0;) {
    held += static_cast<std::size_t>(got);
    std::size_t begin = 0;
    // glibc's own files spell every name in upper case: where the whole
    // lines held do not hold the name, none of them names it (memmem and
    // memchr read them many bytes at a time).
    const void* last_line_end = memrchr(text, '\n', held);
    const std::size_t whole = last_line_end ? static_cast<const char*>(last_line_end) - text + 1 : 0;
    if (upper_case && memmem(text, whole, name.data(), name.size()) == nullptr)
      begin = whole;
    for (std::size_t i = begin; i < whole && found == configured::not_named; ++i) {
      if (text[i] == '\n') {
        if (line_names({text + begin, i - begin}, name))
          found = configured::named;
        begin = i + 1;
      }
    }
    if (begin == 0 && held == sizeof text)
      begin = held;
    // The line cut short at the end moves to the front (a loop: the two
    // places can overlap, and the copy runs forward).
    for (std::size_t i = begin; i < held; ++i)
      text[i - begin] = text[i];
    held -= begin;
  }
  if (found == configured::not_named && held > 0 && line_names({text, held}, name))
    found = configured::named;
  close(fd);
  return found;
}

// `charset` spelt as glibc's iconv_open looks it up in its configuration.
// First the suffixes go: a code of two or more "/" ends in suffixes, each
// after the last "/" or ",", dropped one at a time with the blanks, ","
// and "/" at the end ("ISO-2022-JP//TRANSLIT" is ISO-2022-JP). Then only
// letters (in upper case), digits, "_-.,:" and the first two "/" are kept,
// and "/" added up to two ("UK/5" is "UK/5/", "utf-7" is "UTF-7//"). The
// whole label is read, however long: the bytes glibc drops may stand
// anywhere. Empty where the spelling does not fit `spelt`: no
// configuration line this reads names anything that long.
std::string_view lookup_name(const char* charset, char (&spelt)[256]) {
  std::string_view code = charset;
  for (;;) {
    while (!code.empty() && (code.back() == ' ' || (code.back() >= '\t' && code.back() <= '\r') ||
                             code.back() == ',' || code.back() == '/'))
      code.remove_suffix(1);
    std::size_t slashes = 0, last = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
      if (code[i] == '/' || code[i] == ',')
        last = i;
      slashes += code[i] == '/';
    }
    if (slashes <= 1)
      break;
    code.remove_suffix(code.size() - last);
  }
  std::size_t written = 0, slashes = 0;
  for (const char c : code) {
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
    const bool kept = (upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9') || upper == '_' ||
                      upper == '-' || upper == '.' || upper == ',' || upper == ':';
    if (!kept && c != '/')
      continue;
    if (c == '/' && ++slashes == 3)
      break;
    if (written + 2 >= sizeof spelt)
      return {};
    spelt[written++] = upper;
  }
  while (slashes++ < 2)
    spelt[written++] = '/';
  return {spelt, written};
}

// Whether the configuration in `directory` (its gconv-modules file and the
// .conf files of gconv-modules.d, as glibc reads them) names `name`; where
// `upper_case`, its files spell every name in upper case, as glibc's own do.
configured named_in_directory(std::string_view directory, std::string_view name, bool upper_case) {
  char path[4096];
  constexpr std::string_view file = "/gconv-modules", more = "/gconv-modules.d";
  if (directory.empty() || directory.size() + more.size() + 256 + 2 >= sizeof path)
    return configured::not_named;
  std::memcpy(path, directory.data(), directory.size());
  std::memcpy(path + directory.size(), file.data(), file.size());
  path[directory.size() + file.size()] = '\0';
  if (const configured found = file_names(path, name, upper_case); found != configured::not_named)
    return found;
  std::memcpy(path + directory.size(), more.data(), more.size());
  std::size_t end = directory.size() + more.size();
  path[end] = '\0';
  DIR* entries = opendir(path);
  if (entries == nullptr)
    return opening_failure(errno);
  path[end++] = '/';
  configured found = configured::not_named;
  while (const dirent* entry = readdir(entries)) {
    const std::size_t length = std::strlen(entry->d_name);
    if (length < 5 || length > 255 || std::memcmp(entry->d_name + length - 5, ".conf", 5) != 0)
      continue;
    std::memcpy(path + end, entry->d_name, length + 1);
    found = file_names(path, name, upper_case);
    if (found != configured::not_named)
      break;
  }
  closedir(entries);
  return found;
}

// The directory of glibc's own converter configuration: "gconv" beside the
// C library the run loaded, or beside its /usr twin where /lib is not
// merged into /usr.
std::size_t default_gconv_directory(char (&directory)[4096]) {
  struct found_library {
    char* directory;
    std::size_t length;
  } found{directory, 0};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* out = static_cast<found_library*>(data);
        const char* name = info->dlpi_name;
        const char* slash = name != nullptr ? std::strrchr(name, '/') : nullptr;
        if (slash == nullptr || std::strncmp(slash, "/libc.so.", 9) != 0 ||
            static_cast<std::size_t>(slash - name) + 16 >= 4096)
          return 0;
        out->length = static_cast<std::size_t>(slash - name);
        std::memcpy(out->directory, name, out->length);
        return 1;
      },
      &found);
  constexpr std::string_view gconv = "/gconv", usr = "/usr";
  std::size_t length = found.length;
  if (length == 0)
    return 0;
  std::memcpy(directory + length, gconv.data(), gconv.size());
  length += gconv.size();
  directory[length] = '\0';
  if (access(directory, F_OK) != 0 && std::strncmp(directory, "/lib", 4) == 0) {
    std::memmove(directory + usr.size(), directory, length + 1);
    std::memcpy(directory, usr.data(), usr.size());
    length += usr.size();
  }
  return length;
}

// What one configuration's finding says: `named` where it names the
// character set; nothing yet where it does not (none).
configured_in verdict(configured found, configured_in named) {
  switch (found) {
    case configured::named:
      return named;
    case configured::unreadable:
      return configured_in::unreadable;
    case configured::out_of_memory:
      return configured_in::out_of_memory;
    case configured::not_named:
      break;
  }
  return configured_in::none;
}

}  // namespace

configured_in find_configuration(const char* charset) {
  char spelt[256];
  const std::string_view name = lookup_name(charset, spelt);
  if (name.empty())
    return configured_in::none;
  if (const char* gconv_path = std::getenv("GCONV_PATH")) {
    for (const char* directory = gconv_path; *directory != '\0';) {
      const char* end = directory;
      while (*end != '\0' && *end != ':')
        ++end;
      const configured_in found =
          verdict(named_in_directory({directory, static_cast<std::size_t>(end - directory)}, name, false),
                  configured_in::user);
      if (found != configured_in::none)
        return found;
      directory = *end == ':' ? end + 1 : end;
    }
  }
  char directory[4096];
  const std::size_t length = default_gconv_directory(directory);
  return verdict(named_in_directory({directory, length}, name, true), configured_in::system);
}

}  // namespace velmora
