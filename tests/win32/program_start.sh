#!/usr/bin/env bash
# dsf-hushtail.exe as a file manager starts it, on a DSF file: its window comes up with the
# file listed and no refusal, and the close message (what taskkill sends without /f) closes
# it, after which the program ends by itself with status 0.
#   program_start.sh dsf-hushtail.exe make_dsf WORK
# Runs in the environment ctest gives it: the window tests' Wine prefix, the Japanese UTF-8
# locale, and the X display scripts/windows-check starts (DISPLAY).
set -euo pipefail
program=$1 make_dsf=$2 work=$3

fail() {
    echo "program_start: $*" >&2
    exit 1
}
[ -n "${DISPLAY:-}" ] || fail "no X display: scripts/windows-check starts one (Xvfb)"
[ -x "$make_dsf" ] || fail "no make_dsf at '$make_dsf': configure with" \
    "-DHUSHTAIL_HOST_MAKE_DSF=<native build>/bench/make_dsf"

rm -rf "$work"
mkdir -p "$work"
track=$work/トラック.dsf
"$make_dsf" "$track"
path=$(realpath -m "$track")

wine "$program" "Z:${path//\//\\}" >"$work/program.log" 2>&1 &
pid=$!
window=
for _ in $(seq 150); do
    window=$(xdotool search --name '^DSF_Hushtail$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.2
done
sleep 1
refused=$(xdotool search --name 'DSFファイル読み込み失敗' 2>/dev/null || true)
wine taskkill /im dsf-hushtail.exe >/dev/null 2>&1 || true
status=
for _ in $(seq 150); do
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        break
    fi
    sleep 0.2
done
[ -n "$status" ] || kill "$pid" 2>/dev/null || true

[ -n "$window" ] || fail "no window named DSF_Hushtail appeared"
[ -z "$refused" ] || fail "the program refused the DSF file"
[ -n "$status" ] || fail "the program did not end after the close message"
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "program_start: the window came up on $path and closed"
