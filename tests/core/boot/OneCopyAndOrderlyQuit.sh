#!/usr/bin/env bash
# The game binary around its life: it refuses to start without a scene, a second copy on the same data folder
# is turned away without touching it, and SIGTERM or SIGINT quit in order (the quit-time save, exit status 0).
# Usage: OneCopyAndOrderlyQuit.sh <game binary> <work folder>
set -u
game=$1 work=$2
rm -rf "$work"
mkdir -p "$work/data" "$work/config" "$work/empty-assets"
export WRECKLUND_SERVER_URL="http://127.0.0.1:9/"
fail() { echo "FAIL: $*"; exit 1; }
run() { "$game" --headless --data-dir "$work/data" --config-dir "$work/config" "$@"; }

# No scene to start: an assets folder without a build list, and one that does not exist.
run --frames 5 --assets-dir "$work/empty-assets" >"$work/empty.log" 2>&1 && fail "started without a build list"
grep -q "no scene to start: there is no build list" "$work/empty.log" || fail "no message: $(cat "$work/empty.log")"
run --frames 5 --assets-dir "$work/nowhere" >"$work/nowhere.log" 2>&1 && fail "started without assets"
grep -q "the assets folder $work/nowhere does not exist" "$work/nowhere.log" || fail "no message: $(cat "$work/nowhere.log")"

for signal in TERM INT; do
  rm -rf "$work/data" "$work/config"
  # Started directly, not through run(): $! must be the game's own process.
  "$game" --headless --data-dir "$work/data" --config-dir "$work/config" --seconds 600 >"$work/first.log" 2>&1 &
  first=$!
  for _ in $(seq 1 600); do
    grep -q "OLWL: MainMenu" "$work/first.log" && break
    kill -0 "$first" 2>/dev/null || fail "the first copy ended early: $(cat "$work/first.log")"
    sleep 0.1
  done
  grep -q "OLWL: MainMenu" "$work/first.log" || fail "the first copy did not reach the menu"

  # A second copy is refused, says why, and starts nothing: given a configuration folder of its own, it leaves
  # that folder empty (a copy that ran would keep its preferences there).
  rm -rf "$work/config2"
  mkdir -p "$work/config2"
  "$game" --headless --data-dir "$work/data" --config-dir "$work/config2" --seconds 5 >"$work/second.log" 2>&1
  rc=$?
  [ "$rc" = 1 ] || fail "the second copy exited with $rc: $(cat "$work/second.log")"
  grep -q "the game is already running with the folder $work/data (process $first)" "$work/second.log" ||
    fail "the second copy did not say why: $(cat "$work/second.log")"
  grep -q "OLWL" "$work/second.log" && fail "the second copy started the game"
  [ -z "$(ls -A "$work/config2")" ] || fail "the second copy wrote: $(ls -A "$work/config2")"

  # The signal quits in order (the loop returns, so the quit hooks and the shutdown run), with status 0.
  kill "-$signal" "$first"
  wait "$first"
  rc=$?
  [ "$rc" = 0 ] || fail "SIG$signal: exit status $rc: $(tail -20 "$work/first.log")"
  grep -q "quitting on signal .* (SIG$signal)" "$work/first.log" || fail "SIG$signal: no orderly quit"
  grep -q "wrecklund: [0-9]* frames" "$work/first.log" || fail "SIG$signal: the loop did not return"
done
echo "ok"
