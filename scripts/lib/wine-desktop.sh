# shellcheck shell=bash
# Sourced, not run: the desktop that Windows programs get under Wine, set up and torn down.
# Wine runs windows in a Japanese UTF-8 locale (in the C locale it draws Japanese as boxes
# and misreads UTF-8 names), on an X display of its own (Xvfb), in prefixes of its own made
# without any dialog (no Mono or Gecko installers) and without debug chatter.
#
#   wine_desktop_setup DIR [SCREEN]  the locale, Xvfb (DISPLAY) and Wine's environment;
#                                    DIR keeps the display's files, SCREEN is WxHxDEPTH
#   wine_desktop_prefix PREFIX [keep]
#                                    a fresh prefix in the Japanese locale, for windows;
#                                    with keep, one made before is kept as it is
#   wine_desktop_serve PREFIX        keeps that prefix's Wine server up until the teardown
#   wine_console_prefix PREFIX       a prefix in C.UTF-8 without a display, for console
#                                    programs, made once and kept; served until the teardown
#   wine_desktop_teardown            stops the served prefixes' Wine servers and Xvfb
#
# Callers run wine_desktop_teardown on exit (trap).

wine_desktop_prefixes=()
wine_desktop_xvfb=

# The Japanese UTF-8 locale, made when the system lacks it.
wine_desktop_locale() {
    if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
        local sudo=()
        [ "$(id -u)" -eq 0 ] || sudo=(sudo)
        "${sudo[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
    fi
    if [ "$(LC_ALL=ja_JP.UTF-8 locale charmap 2>/dev/null)" != UTF-8 ]; then
        echo "wine-desktop: the ja_JP.UTF-8 locale cannot be used" >&2
        return 1
    fi
}

# Xvfb takes a free display number and tells it through a file.
wine_desktop_display() {
    local dir=$1 screen=$2 _
    mkdir -p "$dir"
    rm -f "$dir/display"
    Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp 5>"$dir/display" \
        >"$dir/xvfb.log" 2>&1 &
    wine_desktop_xvfb=$!
    for _ in $(seq 100); do
        [ -s "$dir/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$dir/display" ]; then
        echo "wine-desktop: Xvfb did not start (see $dir/xvfb.log)" >&2
        return 1
    fi
    DISPLAY=:$(head -n 1 "$dir/display")
    export DISPLAY
}

wine_desktop_setup() {
    local dir=$1 screen=${2:-1280x1024x24}
    wine_desktop_locale
    wine_desktop_display "$dir" "$screen"
    export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

# One Wine server for the prefix until the teardown, rather than one per program started;
# the env arguments give its services their environment. The server that made the prefix
# lingers a few seconds, and would refuse to become persistent. The services (and, on a
# display, the desktop process) start with the prefix's first program and live as long as
# its server: started here, they hold /dev/null, not the output of a test, which would
# otherwise not end before them.
wine_serve() {
    local prefix=$1
    shift
    local attempt
    WINEPREFIX=$prefix wineserver -w
    WINEPREFIX=$prefix wineserver -p
    wine_desktop_prefixes+=("$prefix")
    # On a loaded machine the first program of a new prefix has once failed (status 53) with
    # nothing said; it went through when started again.
    for attempt in 1 2 3; do
        if env "$@" WINEPREFIX="$prefix" wine cmd.exe /c exit </dev/null >/dev/null 2>&1; then
            return 0
        fi
        echo "wine-desktop: the first program in $prefix failed (try $attempt of 3)" >&2
        sleep 2
    done
    return 1
}

wine_desktop_serve() {
    wine_serve "$1" LC_ALL=ja_JP.UTF-8
}

wine_desktop_prefix() {
    local prefix=$1 keep=${2:-}
    if [ "$keep" != keep ] || [ ! -f "$prefix/system.reg" ]; then
        rm -rf "$prefix"
        mkdir -p "$(dirname "$prefix")"
        WINEPREFIX=$prefix LC_ALL=ja_JP.UTF-8 wineboot -i >"$prefix.wineboot.log" 2>&1
    fi
    # Without a window manager on the display, Wine would wait two seconds for one whenever
    # a window is hidden or closed; it draws the frames itself when it manages none.
    WINEPREFIX=$prefix LC_ALL=ja_JP.UTF-8 wine reg add 'HKCU\Software\Wine\X11 Driver' \
        /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
}

wine_console_prefix() {
    local prefix=$1
    if [ ! -f "$prefix/system.reg" ]; then
        mkdir -p "$(dirname "$prefix")"
        env -u DISPLAY WINEPREFIX="$prefix" LC_ALL=C.UTF-8 wineboot -i \
            >"$prefix.wineboot.log" 2>&1
    fi
    wine_serve "$prefix" -u DISPLAY LC_ALL=C.UTF-8
}

wine_desktop_teardown() {
    local prefix
    for prefix in "${wine_desktop_prefixes[@]}"; do
        WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    done
    wine_desktop_prefixes=()
    if [ -n "$wine_desktop_xvfb" ]; then
        kill "$wine_desktop_xvfb" 2>/dev/null || true
        wait "$wine_desktop_xvfb" 2>/dev/null || true
        wine_desktop_xvfb=
    fi
}
