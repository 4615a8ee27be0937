#!/bin/sh
# The manual page must format without a single warning: man exits 0 even
# when it warns, so what it writes on standard error is read.
# usage: manual_page_check.sh MAN PAGE (MAN empty: man is missing, a skip)
# It runs in C.UTF-8, whatever the caller's locale: man refuses a locale
# that is not installed. man-db's seccomp sandbox is off: it refuses the
# system calls that a build's time faking (libfaketime) makes, and the page
# is the tree's own.
man=$1 page=$2
if [ -z "$man" ]; then
  echo "man not found: install Debian's man-db"
  exit 77
fi
warnings=$(LC_ALL=C.UTF-8 MAN_DISABLE_SECCOMP=1 "$man" --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
