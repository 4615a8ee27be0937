#!/bin/sh
# The manual page must format without a single warning: man exits 0 even
# when it warns, so what it writes on standard error is read.
# usage: manual_page_check.sh MAN PAGE (MAN empty: man is missing, a skip)
# It runs in C.UTF-8 and in C (a terminal without UTF-8, as cron and
# minimal containers have), whatever the caller's locale: man refuses a
# locale that is not installed. man-db's seccomp sandbox is off: it refuses the
# system calls that a build's time faking (libfaketime) makes, and the page
# is the tree's own.
man=$1 page=$2
if [ -z "$man" ]; then
  echo "man not found: install Debian's man-db"
  exit 77
fi
status=0
for locale in C.UTF-8 C; do
  warnings=$(LC_ALL=$locale MAN_DISABLE_SECCOMP=1 "$man" --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "in $locale: $warnings"
    status=1
  fi
done
exit $status
