# Sourced by the Wine benchmarks: a private X display and a fresh Wine prefix, both ended and
# removed at exit.
#   start_wine_desktop FIRST NAME [FILE...]
# takes the first free display of :FIRST to :FIRST+9 (each benchmark its own ten, so they can
# run side by side), a prefix /tmp/halvane-NAME-prefix.*, and removes the FILEs at exit too.

start_wine_desktop() {
  local first=$1 name=$2 n
  shift 2
  wine_desktop_files=("$@")
  display=""
  for n in $(seq "$first" $((first + 9))); do
    if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=$n; break; fi
  done
  [ -n "$display" ] || { echo "no free display in :$first-:$((first + 9))" >&2; exit 1; }
  # No Mono or Gecko: a fresh prefix would otherwise offer to download them.
  export DISPLAY=:$display WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  WINEPREFIX=$(mktemp -d "/tmp/halvane-$name-prefix.XXXXXX")
  export WINEPREFIX
  Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap stop_wine_desktop EXIT
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  wineboot -i >/dev/null 2>&1
  wineserver -p 2>/dev/null || true  # already up after wineboot: exits 2, which is fine
  # As in the e2e suite: without a window manager, hiding a managed window waits 2 s.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
}

stop_wine_desktop() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX" "${wine_desktop_files[@]}"
}
