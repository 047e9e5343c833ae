#!/usr/bin/env bash
# The product binary under Xvfb with a fresh configuration: it creates its
# database with the present schema, loads the page, shows its icon and, after
# the splash screen, the header with the blue banner, writes log lines in the
# application's form, and a second start hands over and exits 0.
set -euo pipefail
binary=${1:?usage: desktop.sh <quillbay binary>}
work=$(mktemp -d)
first=""
cleanup() {
  [[ -n "$first" ]] && kill "$first" 2>/dev/null && wait "$first" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
export QUILLBAY_ANALYTICS_ENDPOINT=off NO_AT_BRIDGE=1
# Nothing listens on the discard port: the update check fails at once, on loopback.
export QUILLBAY_UPDATE_ENDPOINT="http://127.0.0.1:9/_functions/checkUpdate?target={{target}}&arch={{arch}}&version={{current_version}}"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
db=$XDG_CONFIG_HOME/app.quillbay.desktop/default.db
log=$XDG_DATA_HOME/app.quillbay.desktop/logs/Quillbay.log

fail() { echo "desktop smoke: $*" >&2; [[ -f $log ]] && cat "$log" >&2; exit 1; }

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$0" > "$1/first.out" 2>&1 & echo $! > "$1/first.pid"
  for _ in $(seq 300); do
    grep -q "page loaded" "$2" 2>/dev/null && break; sleep 0.1
  done
  # The header, which follows the splash screen, carries the banner in its blue at its top left.
  for _ in $(seq 100); do
    at=$(xwininfo -name Quillbay 2>/dev/null | awk "/Absolute upper-left X/{x=\$NF} /Absolute upper-left Y/{y=\$NF} END{print x\"+\"y}")
    if [[ $at == *[0-9]+[0-9]* ]]; then
      xwd -root -silent > "$1/screen.xwd"
      convert "$1/screen.xwd" -crop "120x48+${at%+*}+${at#*+}" +repage txt:- 2>/dev/null | grep -qi "#0F8EF2" &&
        { touch "$1/first.screen"; break; }
    fi
    sleep 0.2
  done
  xprop -name Quillbay _NET_WM_ICON 2>/dev/null | head -c 200 > "$1/icon.prop"
  "$0" > "$1/second.out" 2>&1; echo $? > "$1/second.rc"
  kill -0 $(cat "$1/first.pid") && echo alive > "$1/first.alive"
  kill $(cat "$1/first.pid"); wait
' "$binary" "$work" "$log" || true

[[ -f $db ]] || fail "no database was created"
tables=$(sqlite3 "$db" "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' AND name NOT LIKE '\_%' ESCAPE '\\' ORDER BY name)")
[[ $tables == "documents downloads ix_documents_download_id ix_messages_download_id messages" ]] ||
  fail "unexpected schema: $tables"
[[ $(sqlite3 "$db" "SELECT group_concat(version) FROM _migrations") == "1,2" ]] || fail "migrations not recorded"
grep -Eq '^\[[0-9]{4}-[0-9]{2}-[0-9]{2}\]\[[0-9]{2}:[0-9]{2}:[0-9]{2}\]\[INFO\]\[quillbay::shell\] page loaded$' "$log" ||
  fail "the page did not load, or the log line has another form"
[[ -f $work/first.screen ]] || fail "the first screen after the splash did not show"
grep -q "Icon (128 x 128)" "$work/icon.prop" || fail "the window has no 128 by 128 icon"
[[ -f $work/first.alive ]] || fail "the first instance did not survive the second start"
[[ $(cat "$work/second.rc") == 0 ]] || fail "the second start exited with $(cat "$work/second.rc")"
[[ ! -s $work/second.out ]] || fail "the second start printed: $(cat "$work/second.out")"
echo "desktop smoke: passed"
