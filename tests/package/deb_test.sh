#!/usr/bin/env bash
# Checks the Debian package that scripts/package built, named by HUSHTAIL_DEB: its control
# data and contents, lintian (no error or warning), its dependencies, the desktop entry,
# AppStream data and icons; then, installed with apt-get, what a user has: both programs
# working from /usr/bin, the command-line tool in English and in Japanese, the manual pages,
# and the desktop database offering the program for DSF files; and last that removing it
# takes all that away again.
#   deb_test.sh STEP VERSION MAKE_DSF WORK
# One ctest test per STEP (tests/package/CMakeLists.txt); "install" and "remove" are the
# set-up and clean-up of the steps that need the package installed. Needs root or sudo.
set -euo pipefail
step=$1 version=$2 make_dsf=$3 work=$4

package=dsf-hushtail
app_id=net.dsfhushtail.DsfHushtail
icon_sizes=(16 22 24 32 48 64 128 256 512)
mime_cache=/usr/share/applications/mimeinfo.cache
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

fail() {
    echo "package.deb.$step: $*" >&2
    exit 1
}

deb=${HUSHTAIL_DEB:-}
[ -n "$deb" ] ||
    fail "HUSHTAIL_DEB names no package: scripts/package-test builds it and runs these tests"
[ -f "$deb" ] || fail "there is no package $deb"
rm -rf "$work"
mkdir -p "$work"

installed() {
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'
}

listed_for_dsf() {
    grep -Eq "^audio/x-dsf=(.*;)?$app_id\.desktop;" "$mime_cache" 2>/dev/null
}

purge() {
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "$package" \
        >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "apt-get purge failed"; }
}

# The package's files, unpacked into root.
unpack() {
    root=$work/root
    dpkg-deb -x "$deb" "$root"
}

check_control() {
    local arch
    arch=$(dpkg --print-architecture)
    [ "$(basename "$deb")" = "${package}_${version}_${arch}.deb" ] ||
        fail "the package is $(basename "$deb"), not ${package}_${version}_${arch}.deb"
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = "$package" ] || fail "Package: $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
    [ "$(field Section)" = sound ] || fail "Section: $(field Section)"
    [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
    [ -n "$(field Maintainer)" ] || fail "no Maintainer"
    [ "$(field Description | wc -l)" -gt 1 ] || fail "the Description has no long part"
}

check_contents() {
    local size expected=(
        ./usr/bin/dsf-hushtail
        ./usr/bin/dsf-hushtail-cli
        "./usr/share/applications/$app_id.desktop"
        "./usr/share/metainfo/$app_id.metainfo.xml"
        ./usr/share/man/man1/dsf-hushtail-cli.1.gz
        ./usr/share/man/man1/dsf-hushtail.1.gz
        ./usr/share/locale/ja/LC_MESSAGES/dsf-hushtail-cli.mo
        "./usr/share/doc/$package/copyright"
        "./usr/share/doc/$package/changelog.gz"
        "./usr/share/lintian/overrides/$package"
        ./usr/share/icons/hicolor/scalable/apps/dsf-hushtail.svg
    )
    for size in "${icon_sizes[@]}"; do
        expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/dsf-hushtail.png")
    done
    # Exactly these files: a test program, a benchmark or a static library that found its
    # way into the install rules shows up here.
    printf '%s\n' "${expected[@]}" | sort >"$work/expected"
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/actual"
    diff -u "$work/expected" "$work/actual" || fail "the package holds other files than expected"
}

check_lintian() {
    # Errors and warnings fail, an override that no longer matches among them; the overrides
    # the package ships (packaging/debian/lintian-overrides) say why each is there.
    lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1 || {
        cat "$work/lintian.out" >&2
        fail "lintian reports errors or warnings"
    }
    # lintian reads the changelog's format, not whether it speaks of this version.
    unpack
    gzip -dc "$root/usr/share/doc/$package/changelog.gz" >"$work/changelog"
    local changelog_version
    changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
    [ "$changelog_version" = "$version" ] ||
        fail "the changelog's latest entry is for $changelog_version, not $version"
}

# Each shared library named in the programs must come from a package on the Depends line;
# the line is dpkg-shlibdeps' work, and this catches it being replaced or cut short.
check_dependencies() {
    local depends depends_names multiarch program soname owner dir
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    # The package names alone, one a line; an alternative (a | b) counts for each of its names.
    depends_names=$(sed 's/([^)]*)//g; s/|/,/g' <<<"$depends" | tr ',' '\n' |
        sed 's/^ *//; s/ *$//')
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    unpack
    for program in "$root"/usr/bin/*; do
        for soname in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
            owner=
            for dir in "/lib/$multiarch" "/usr/lib/$multiarch" /lib /usr/lib; do
                if owner=$(dpkg -S "$dir/$soname" 2>/dev/null); then
                    break
                fi
            done
            [ -n "$owner" ] ||
                fail "no Debian package holds $soname, which $(basename "$program") needs"
            owner=${owner%%:*}
            grep -Fqx "$owner" <<<"$depends_names" ||
                fail "$(basename "$program") needs $soname from $owner, which Depends does not name"
        done
    done
}

# appstreamcli's arguments; infos and pedantic notes are let through.
appstream_check() {
    if ! appstreamcli "$@" >"$work/appstream.out" 2>&1 ||
        grep -Eq '^[EW]:' "$work/appstream.out"; then
        cat "$work/appstream.out" >&2
        fail "appstreamcli $1 reports errors or warnings"
    fi
}

check_desktop_data() {
    unpack
    local desktop=$root/usr/share/applications/$app_id.desktop
    local metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
    desktop-file-validate "$desktop" >"$work/validate.out" 2>&1 || true
    if [ -s "$work/validate.out" ]; then
        cat "$work/validate.out" >&2
        fail "desktop-file-validate reports on the desktop entry"
    fi
    appstream_check validate --no-net "$metainfo"
    # validate-tree also checks that the metainfo's launchable and the desktop entry agree.
    appstream_check validate-tree --no-net "$root"
    grep -qx "Icon=dsf-hushtail" "$desktop" || fail "the desktop entry's Icon= is not dsf-hushtail"
    grep -qx "Exec=dsf-hushtail %F" "$desktop" ||
        fail "the desktop entry's Exec= is not dsf-hushtail %F"
    grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo's launchable is not $app_id.desktop"
    grep -q "<release version=\"$version\"" "$metainfo" ||
        fail "the metainfo has no release $version"
    # Each PNG must really be the size its folder promises.
    python3 - "$root/usr/share/icons/hicolor" "${icon_sizes[@]}" <<'PY' ||
import struct, sys
base, sizes = sys.argv[1], [int(s) for s in sys.argv[2:]]
for size in sizes:
    path = f"{base}/{size}x{size}/apps/dsf-hushtail.png"
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path} is not a PNG")
    width, height = struct.unpack(">II", head[16:24])
    if (width, height) != (size, size):
        sys.exit(f"{path} is {width}x{height}, not {size}x{size}")
PY
        fail "an icon is not the size its folder promises"
}

# The set-up of the checks below: the package installed with apt-get.
check_install() {
    if installed; then
        echo "removing the $package left installed before this test"
        purge
    fi
    if listed_for_dsf; then
        fail "$mime_cache offers $app_id for audio/x-dsf before the package is installed"
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" \
        >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
    installed || fail "dpkg does not list $package as installed"
}

check_cli_version() {
    [ "$(command -v dsf-hushtail-cli)" = /usr/bin/dsf-hushtail-cli ] ||
        fail "dsf-hushtail-cli is not found as /usr/bin/dsf-hushtail-cli"
    [ "$(dsf-hushtail-cli --version)" = "dsf-hushtail-cli $version" ] ||
        fail "dsf-hushtail-cli --version says: $(dsf-hushtail-cli --version)"
}

# The installed catalog is found from /usr/bin, as the build's is from the build folder.
check_cli_languages() {
    local status notes=$work/notes.txt
    echo "not audio" >"$notes"
    status=0
    LC_ALL=C.UTF-8 dsf-hushtail-cli inspect "$notes" 2>"$work/english.err" || status=$?
    [ "$status" -eq 1 ] && [ "$(cat "$work/english.err")" = \
        "$notes is not a DSF file: the extension is not .dsf or .DSF" ] ||
        fail "in English, inspect said (status $status): $(cat "$work/english.err")"
    status=0
    LC_ALL=ja_JP.UTF-8 dsf-hushtail-cli inspect "$notes" 2>"$work/japanese.err" || status=$?
    [ "$status" -eq 1 ] && [ "$(cat "$work/japanese.err")" = \
        "${notes}はDSFファイルではありません: 拡張子が .dsf でも .DSF でもありません" ] ||
        fail "in Japanese, inspect said (status $status): $(cat "$work/japanese.err")"
}

# A manual page: where man finds it, and what its text holds (grep -E patterns).
check_manual_page() {
    local page=$1 pattern
    shift
    [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] ||
        fail "man finds the page at $(man -w "$page" 2>&1)"
    MANPAGER=cat MANWIDTH=100 man "$page" >"$work/$page.out" 2>"$work/$page.err" ||
        { cat "$work/$page.err" >&2; fail "man $page failed"; }
    for pattern in "$@"; do
        grep -Eq -- "$pattern" "$work/$page.out" || fail "man $page does not show: $pattern"
    done
}

check_manual_pages() {
    # The NAME line, the options, and the version.
    check_manual_page dsf-hushtail-cli "dsf-hushtail-cli +- inspect DSF files" "--padding-only" \
        "DSF Hushtail $version"
    check_manual_page dsf-hushtail "dsf-hushtail +- list DSF files" "DSF Hushtail $version"
}

# A stereo 2.8 MHz file of 10000 audio bytes per channel: three blocks of 4096 each, 2288
# bytes of zero padding per channel. The last audio byte of each channel is a real 0x00,
# which the padding-only mode must leave alone.
make_track() {
    [ -x "$make_dsf" ] || fail "no make_dsf at $make_dsf"
    mkdir -p "$work/music"
    track=$work/music/t1.dsf
    "$make_dsf" --groups 3 --audio-bytes 1808 --audio-zeros 1 "$track"
}

check_convert() {
    make_track
    dsf-hushtail-cli inspect --json "$track" >"$work/inspect.json" ||
        fail "dsf-hushtail-cli inspect failed"
    python3 - "$work/inspect.json" "$track" <<'PY' ||
import json, sys
rows = json.load(open(sys.argv[1]))
want = {"path": sys.argv[2], "accepted": True, "sampleRate": 2822400, "zeroFill": True,
        "id3Tag": False, "channels": 2, "sampleCount": 80000, "paddingBytes": 2288}
if len(rows) != 1 or any(rows[0].get(k) != v for k, v in want.items()):
    sys.exit(f"inspect --json gave {rows}, expected one row with {want}")
PY
        fail "inspect --json reports otherwise"
    dsf-hushtail-cli convert --padding-only --output-dir "$work/out" "$track" \
        >"$work/convert.out" 2>&1 ||
        { cat "$work/convert.out" >&2; fail "dsf-hushtail-cli convert failed"; }
    python3 - "$track" "$work/out/t1_Hushtail.dsf" <<'PY' ||
import sys
source, copy = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
data, block, audio_last = 92, 4096, 10000 - 2 * 4096
padding = {data + (2 * 2 + c) * block + i for c in range(2) for i in range(audio_last, block)}
if len(copy) != len(source):
    sys.exit(f"the copy has {len(copy)} bytes, the source {len(source)}")
if any(source[data + (2 * 2 + c) * block + audio_last - 1] != 0 for c in range(2)):
    sys.exit("the source's channels do not end in a real 0x00")
for i, (a, b) in enumerate(zip(source, copy)):
    if b != (0x69 if i in padding else a):
        sys.exit(f"byte {i} of the copy is {b:#04x}, source {a:#04x}, padding: {i in padding}")
PY
        fail "the copy is not the source with its padding silenced"
}

# Offscreen, the window cannot be looked at from here; the trace shows the program opening
# the file, which it does once its event loop runs and the argument goes to the list as a
# drop would. It must still be running when timeout stops it, and say nothing on stderr.
check_window() {
    make_track
    mkdir -m 700 "$work/runtime"
    local status=0
    # The program's own output goes to gui.out from inside the trace: strace may have words
    # of its own when timeout stops it, and those are not the program's.
    XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen \
        timeout 8 strace -f -qq --status=successful -e trace=openat -o "$work/gui.trace" \
        sh -c 'exec /usr/bin/dsf-hushtail "$1" >"$2" 2>&1' sh "$track" "$work/gui.out" \
        2>"$work/strace.err" || status=$?
    if [ "$status" -ne 124 ]; then
        cat "$work/gui.out" >&2
        fail "dsf-hushtail ended by itself (status $status) instead of staying up"
    fi
    if [ -s "$work/gui.out" ]; then
        cat "$work/gui.out" >&2
        fail "dsf-hushtail printed messages"
    fi
    # The trace holds only the calls that succeeded.
    grep -Fq "openat(AT_FDCWD, \"$track\", O_RDONLY" "$work/gui.trace" ||
        fail "dsf-hushtail never opened $track"
}

# desktop-file-utils refreshes the cache through its dpkg trigger when the package lands.
check_mime_database() {
    listed_for_dsf || {
        grep '^audio/x-dsf=' "$mime_cache" >&2 || true
        fail "$mime_cache does not list $app_id.desktop for audio/x-dsf"
    }
}

# The clean-up of the installed checks, which runs also when they fail.
check_remove() {
    if installed; then
        purge
    fi
    ! installed || fail "dpkg still lists $package as installed after the purge"
    [ ! -e /usr/bin/dsf-hushtail ] || fail "/usr/bin/dsf-hushtail is still there after the purge"
    if listed_for_dsf; then
        fail "$mime_cache still lists $app_id.desktop after the purge"
    fi
}

case $step in
control | contents | lintian | dependencies | desktop_data | install | cli_version | \
    cli_languages | manual_pages | convert | window | mime_database | remove)
    "check_$step"
    ;;
*) fail "no such step" ;;
esac
echo "package.deb.$step: passed"
