#!/usr/bin/env bash
# step() of scripts/windows/common.sh, which runs each step of the Windows
# scripts: it says where the log is before the step starts, keeps the output
# there, and on failure prints the log's end and path and stops the script
# with the step's status; a failing command inside a function step stops
# that step (errexit holds there too).
set -euo pipefail
common=$(cd "$(dirname "$0")/../.." && pwd)/scripts/windows/common.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cat >"$tmp/script.sh" <<SCRIPT
set -euo pipefail
source "$common"
good() { echo "output of good"; }
bad() { echo "line before"; false; echo "line after the failure"; }
step "$tmp/logs/good.log" "the good step" good
step "$tmp/logs/bad.log" "the bad step" bad
echo "after the bad step"
SCRIPT
set +e
bash "$tmp/script.sh" >"$tmp/out.txt" 2>"$tmp/err.txt"
status=$?
set -e

((status == 1)) || fail "the script ended with $status, not the failing command's 1"
grep -q "the good step (log: $tmp/logs/good.log)" "$tmp/out.txt" || fail "no log path for the good step: $(cat "$tmp/out.txt")"
grep -q "the bad step (log: $tmp/logs/bad.log)" "$tmp/out.txt" || fail "no log path before the bad step"
grep -q "output of good" "$tmp/out.txt" && fail "a step's output went to the terminal, not to its log"
grep -qx "output of good" "$tmp/logs/good.log" || fail "the good step's log lacks its output"
grep -q "after the bad step" "$tmp/out.txt" && fail "the script went on after a failed step"
grep -q "line after the failure" "$tmp/logs/bad.log" && fail "a function step went on after a failing command"
grep -q "FAILED (1): the bad step" "$tmp/err.txt" || fail "no failure message: $(cat "$tmp/err.txt")"
grep -q "    line before" "$tmp/err.txt" || fail "the failure message lacks the end of the log"
grep -q "The whole log: $tmp/logs/bad.log" "$tmp/err.txt" || fail "the failure message lacks the log's path"
echo "PASS: step() logs, says where, and stops on a failure"
