#!/usr/bin/env bash
# Every window of the program fits a 1366x768 laptop screen: the screenshot walk runs under
# a real X server (Xvfb) with a window manager (openbox), which puts title bars and borders
# on the windows, and the program reports each window whose outer frame is larger than the
# screen. Skipped (77) when Xvfb is not installed.
set -u
tavernix="$1"
cli="$2"
size="${3:-1366x768}"
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb não instalado: teste ignorado"; exit 77; }

work="$(mktemp -d)"
xpid=""
wmpid=""
cleanup() {
  [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The demonstration company gives every list and record something to show.
"$cli" --home "$work/home" demo >"$work/demo.log" 2>&1 || { cat "$work/demo.log"; exit 1; }

# Xvfb picks a free display number itself and writes it on the descriptor given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
exec 3>&-
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb não arrancou"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
if command -v openbox >/dev/null 2>&1; then
  openbox >"$work/openbox.log" 2>&1 &
  wmpid=$!
  sleep 1
fi

QT_QPA_PLATFORM=xcb "$tavernix" --home "$work/home" --size-check "$size" --screenshots "$work/shots"
rc=$?
if [ "$rc" -ne 0 ]; then echo "tavernix --size-check terminou com $rc"; exit 1; fi
count=$(ls "$work/shots" | wc -l)
[ "$count" -ge 20 ] || { echo "Só $count imagens: a volta pelas janelas não chegou ao fim"; exit 1; }
exit 0
