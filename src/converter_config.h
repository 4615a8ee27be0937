#pragma once

namespace velmora {

// Where a character set is named among the converter configurations that
// glibc's iconv reads: the gconv-modules files (and gconv-modules.d/*.conf)
// of the directories in GCONV_PATH (the user's), or of glibc's own
// directory beside the C library (the system's); or in none. unreadable: a
// configuration that could not be read for want of a file descriptor or
// permission.
enum class configured_in { user, system, none, unreadable, out_of_memory };

// Looks `charset` up as glibc spells it (upper case, letters, digits and
// "_-.,:" up to the first "/"), in the user's configurations first.
configured_in find_configuration(const char* charset);

}  // namespace velmora
