#!/bin/sh
# Prints what the tests must leave as they found it on the machine: the
# locales it lists, its locale archive, its init scripts, the mail server
# installed, and any directory in the directories of programs (where a
# test that wrote beside an installed program would leave one). CI compares the print before and after the tests.
echo "locales:"; locale -a 2>/dev/null | sort
echo "archive:"
if [ -e /usr/lib/locale/locale-archive ]; then sha256sum /usr/lib/locale/locale-archive | cut -d' ' -f1; else echo none; fi
echo "locale directory:"; ls /usr/lib/locale 2>/dev/null
echo "init scripts:"; ls /etc/init.d 2>/dev/null
echo "mail servers:"
dpkg-query -W -f '${Package} ${Status} ${Provides}\n' 2>/dev/null | grep -E 'mail-transport-agent' | grep ' installed' || echo none
echo "directories among programs:"
find /usr/bin /usr/local/bin -mindepth 1 -maxdepth 1 -type d 2>/dev/null | sort
