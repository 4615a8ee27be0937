"""The command line the test scripts share:

    SCRIPT PATH --idna on|off [--wrapper 'COMMAND ...'] [--fortify on|off] [unittest options]
"""

import argparse
import shlex
import sys
import unittest

# The parsed command line, once main() has run.
options = None


def parse_command_line():
    """Returns the options (path, idna, wrapper, fortify) and the argument
    vector left for unittest.main."""
    parser = argparse.ArgumentParser()
    parser.add_argument("path", help="the velmora binary, or the build tree")
    parser.add_argument("--idna", choices=["on", "off"], required=True, help="whether it has IDNA support")
    parser.add_argument("--wrapper", default="", help="a command to run the binary under, such as valgrind")
    parser.add_argument("--fortify", choices=["on", "off"], default="on",
                        help="whether it was built with _FORTIFY_SOURCE")
    options, rest = parser.parse_known_args()
    options.idna = options.idna == "on"
    options.fortify = options.fortify == "on"
    options.wrapper = shlex.split(options.wrapper)
    return options, [sys.argv[0]] + rest


def main():
    """Parses the command line into `options`, then runs the calling
    script's tests."""
    global options
    options, argv = parse_command_line()
    unittest.main(module="__main__", argv=argv)
