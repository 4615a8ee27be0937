#!/bin/sh
# The test of ./run-tests itself: its quick suite passes every time, in the
# default trees and in trees that VELMORA_BUILD_ROOT moves elsewhere, three
# runs in a row each (a tool that passes once and then finds no tests is
# caught on the second run).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$top/build"
scratch=$(mktemp -d "$top/build/run-tests-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
for run in 1 2 3; do
  echo "run_tests_test: default trees, run $run"
  "$top/run-tests" >"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
  echo "run_tests_test: VELMORA_BUILD_ROOT, run $run"
  VELMORA_BUILD_ROOT=$scratch/trees "$top/run-tests" >"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
done
"$top/run-tests" --help | grep -q '^usage: ./run-tests'
echo "run_tests_test: -j 1, one build"
"$top/run-tests" -j 1 --build none >"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
for jobs in 0 x ''; do
  if "$top/run-tests" -j "$jobs" --build none >"$scratch/log" 2>&1; then
    echo "run_tests_test: -j '$jobs' was taken"
    exit 1
  fi
done
echo "run_tests_test: passed"
