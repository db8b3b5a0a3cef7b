#!/usr/bin/env bash
# The tests' temporary folder (their TMPDIR) on a memory file system. CTest
# runs "start" and "stop" as the fixture testtmp (cmake/QuilloraTargets.cmake)
# when the configuration chose such a folder (QUILLORA_TEST_TMPDIR).
#
#   testtmp.sh start <dir>   make <dir> (mode 0700, ours), empty
#   testtmp.sh stop <dir>    remove <dir> with what the tests left in it
#
# The diaries the tests create are written by the engine with forced writes:
# on a disk every page write waits for the device, and the suite spends most
# of its time waiting. In memory the same writes cost what they cost in CPU.
set -euo pipefail

die() {
  echo "testtmp.sh: $*" >&2
  exit 1
}

[[ $# -eq 2 && ($1 == start || $1 == stop) ]] || {
  echo "usage: testtmp.sh start|stop <dir>" >&2
  exit 2
}
action=$1
dir=$2
[[ $dir == /* && $dir != */ && $(basename -- "$dir") == quillora-tests-* ]] ||
  die "refusing $dir: not a folder of the tests"

# A folder of another user, or a link, is never used or removed.
ours() {
  [[ -d $1 && ! -L $1 && -O $1 ]]
}

if [[ -e $dir || -L $dir ]]; then
  ours "$dir" || die "$dir exists and is not a folder of this user"
  rm -rf -- "$dir"
fi
if [[ $action == start ]]; then
  mkdir -m 0700 -- "$dir"
fi
