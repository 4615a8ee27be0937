#pragma once

#include <string>

namespace velmora {

// The character set the user's text is in: CHARSET when it is set (even to
// the empty string), else the codeset of the locale the environment names;
// "UTF-8" for the plain C locale or a locale that cannot be loaded.
std::string user_charset();

}  // namespace velmora
