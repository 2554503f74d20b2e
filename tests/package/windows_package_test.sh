#!/usr/bin/env bash
# Checks the Windows installer under Wine: installs the MSI named by HUSHTAIL_MSI into a
# fresh Wine prefix of its own, looks at what it put in place (both programs in Program
# Files\DSF Hushtail, the Start-menu shortcut, "Open with" for .dsf without taking the
# extension's default, the entry in the list of installed programs and its icon), starts the
# installed window on a DSF file, uninstalls and checks that nothing it installed is left;
# then installs the same package twice, a rebuild of the same version, a higher revision
# and a newer version over each other (HUSHTAIL_MSI_REBUILD, HUSHTAIL_MSI_NEXT_REVISION,
# HUSHTAIL_MSI_NEXT_BUILD) and checks that one entry is left each time and that an older
# version does not go over a newer one. The zip beside the MSI is unpacked and its tool run.
#   windows_package_test.sh STEP SOURCE_DIR MAKE_DSF WORK
# One ctest test per STEP (tests/package/CMakeLists.txt): "prefix" makes the prefix the
# others share, "install" and "uninstall" are the set-up and clean-up of the checks of the
# installed package. scripts/windows-install-check builds the packages and runs them, in the
# environment ctest gives: this test's prefix, the Japanese UTF-8 locale, and DISPLAY.
set -euo pipefail
step=$1 source_dir=$2 make_dsf=$3 work=$4

fail() {
    echo "package.windows.$step: $*" >&2
    exit 1
}

# The menu builder is off, so that the shortcut does not become a desktop entry of this
# machine.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
logs=$work/logs
track=$work/ソース/トラック01.dsf
c_drive=$WINEPREFIX/drive_c
install_dir=$c_drive/Program\ Files/DSF\ Hushtail
install_dir_win='C:\Program Files\DSF Hushtail'
# Wine takes ProgramMenuFolder from the user's profile even for a per-machine package,
# where Windows takes the all-users Start menu; the shortcut is looked for in both.
start_menu="Microsoft/Windows/Start Menu/Programs"
shortcuts=(
    "$c_drive/ProgramData/$start_menu/DSF Hushtail.lnk"
    "$c_drive/users/${USER:-$(id -un)}/AppData/Roaming/$start_menu/DSF Hushtail.lnk"
)

# The package a variable names; fails when it names none.
package() {
    local path=${!1:-}
    [ -n "$path" ] ||
        fail "$1 names no package: scripts/windows-install-check builds them and runs these tests"
    [ -s "$path" ] || fail "the package $path is not there"
    realpath "$path"
}

msi_property() { # package name
    msiinfo export "$1" Property | tr -d '\r' | awk -F '\t' -v name="$2" '$1 == name { print $2 }'
}

win() { # the Windows name of a Unix path: Wine's Z: drive is the Unix root
    local path
    path=$(realpath -m "$1")
    echo "Z:${path//\//\\}"
}

run_msiexec() { # action package [log name]: msiexec without any user interface
    wine msiexec "$1" "$(win "$2")" /qn /l*v "$(win "$logs/${3:-msiexec}.log")" \
        >/dev/null 2>&1
}

# A registry key as reg export writes it, in UTF-8; fails when the key does not exist.
reg_export() {
    local file=$logs/export.reg
    rm -f "$file"
    wine reg export "$1" "$(win "$file")" /y >/dev/null 2>&1 && [ -s "$file" ] &&
        iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r'
}
reg_read() { # mode: reg_export's text read by reg_export.py
    python3 "$source_dir/tests/package/reg_export.py" "$1"
}
reg_values() { reg_export "$1" | reg_read values; }
key_exists() { reg_export "$1" >/dev/null; }
# grep reads to the end rather than quit at the first match (-q): the writer of a pipe that
# closes early fails, and pipefail takes that for the pipeline's status.
has_value() { # key "name=data"
    reg_values "$1" | grep -xF "$2" >/dev/null
}
expect_value() { # key "name=data"
    has_value "$1" "$2" || fail "$1 does not hold $2: $(reg_values "$1" | tr '\n' ' ')"
}

# The products in the list of installed programs named DSF Hushtail, one line each:
# product code and version.
installed_products() {
    local view
    for view in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
        'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall'; do
        # A view that does not exist lists nothing.
        reg_export "$view" | reg_read products || true
    done
}
one_product() { # version [product code]: exactly one entry, of that version (and code)
    local products
    products=$(installed_products)
    echo "installed: ${products:-nothing}"
    [ -n "$products" ] && [ "$(wc -l <<<"$products")" -eq 1 ] &&
        [ "$(cut -d' ' -f2 <<<"$products")" = "$1" ] &&
        { [ -z "${2:-}" ] || [ "$(cut -d' ' -f1 <<<"$products")" = "$2" ]; }
}
expect_one_product() { # version [product code]
    one_product "$@" ||
        fail "not exactly one DSF Hushtail $1${2:+ ($2)} among the installed programs"
}
no_product() { [ -z "$(installed_products)" ]; }

# The icon the package carries is the one made of the committed PNGs.
check_icon() {
    local made=$work-icon/dsf-hushtail.ico
    mkdir -p "$(dirname "$made")"
    python3 "$source_dir/res/icons/make-ico" "$made" >/dev/null || fail "res/icons/make-ico failed"
    cmp -s "$made" "$source_dir/res/icons/dsf-hushtail.ico" ||
        fail "res/icons/dsf-hushtail.ico is not what res/icons/make-ico makes of the PNGs"
}

# The set-up of every Wine step: a fresh prefix, what it has for .dsf before anything is
# installed (to compare with what an uninstall leaves), and a stereo DSF file in a Japanese
# folder.
check_prefix() {
    package HUSHTAIL_MSI >/dev/null
    [ -x "$make_dsf" ] || fail "no make_dsf at '$make_dsf'"
    [ -n "${DISPLAY:-}" ] || fail "no X display: scripts/windows-install-check starts one (Xvfb)"
    rm -rf "$work"
    mkdir -p "$logs" "$(dirname "$track")"
    # shellcheck source=scripts/lib/wine-desktop.sh
    source "$source_dir/scripts/lib/wine-desktop.sh"
    wine_desktop_prefix "$WINEPREFIX"
    [ -d "$WINEPREFIX/drive_c/windows" ] || fail "wineboot made no prefix in $WINEPREFIX"
    reg_export 'HKLM\Software\Classes\.dsf' >"$work/dsf-before.reg" || true
    "$make_dsf" "$track"
}

# The zip made with the package, when it is beside it: its files, and its tool run.
check_zip() {
    local msi zip folder
    msi=$(package HUSHTAIL_MSI)
    zip=${msi%-x64.msi}-windows-x64.zip
    if [ ! -f "$zip" ]; then
        echo "no zip beside $msi"
        exit 77
    fi
    folder=$(basename "${zip%-windows-x64.zip}")
    local expected="$folder/ $folder/LICENSE.txt $folder/README.txt"
    expected+=" $folder/dsf-hushtail-cli.exe $folder/dsf-hushtail.exe "
    if [ "$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')" != "$expected" ]; then
        unzip -Z1 "$zip"
        fail "the zip holds other files than both programs, README.txt and LICENSE.txt"
    fi
    rm -rf "$work/portable"
    unzip -q -d "$work/portable" "$zip" || fail "the zip does not unpack"
    wine "$(win "$work/portable/$folder/dsf-hushtail-cli.exe")" inspect "$(win "$track")" \
        </dev/null >"$logs/portable.out" 2>&1 || {
        cat "$logs/portable.out"
        fail "the zip's dsf-hushtail-cli.exe does not inspect a DSF file"
    }
}

check_install() {
    run_msiexec /i "$(package HUSHTAIL_MSI)" install ||
        fail "msiexec /i does not install the package"
}

installed_files() {
    local file
    for file in dsf-hushtail.exe dsf-hushtail-cli.exe LICENSE.txt; do
        [ -s "$install_dir/$file" ] || { echo "missing: $install_dir/$file"; return 1; }
    done
    cmp -s "$install_dir/LICENSE.txt" <(sed 's/\r*$/\r/' "$source_dir/LICENSE")
}

check_files() {
    installed_files ||
        fail "both programs and LICENSE.txt are not in C:\\Program Files\\DSF Hushtail"
    [ ! -e "$c_drive/Program Files (x86)/DSF Hushtail" ] ||
        fail "the package installed into the 32-bit Program Files"
}

check_cli() {
    local out
    out=$(wine "$install_dir_win\\dsf-hushtail-cli.exe" inspect --json "$(win "$track")" \
        </dev/null 2>"$logs/cli.err") || fail "the installed dsf-hushtail-cli.exe failed"
    python3 -c 'import json, sys
report = json.loads(sys.argv[1])
assert len(report) == 1 and report[0]["accepted"] and report[0]["name"] == "トラック01", report' \
        "$out" || fail "the installed dsf-hushtail-cli.exe does not inspect a DSF file"
}

shortcut_in_place() {
    local found=() link
    for link in "${shortcuts[@]}"; do
        [ -f "$link" ] && found+=("$link")
    done
    [ ${#found[@]} -eq 1 ] || { echo "shortcuts found: ${found[*]:-none}"; return 1; }
    # The link names the installed window as its target (as UTF-16 or in the code page).
    grep -qaF "$install_dir_win\\dsf-hushtail.exe" "${found[0]}" ||
        iconv -f UTF-16LE -t UTF-8 "${found[0]}" 2>/dev/null |
        grep -aF "$install_dir_win\\dsf-hushtail.exe" >/dev/null
}

check_shortcut() {
    shortcut_in_place ||
        fail "the Start-menu shortcut \"DSF Hushtail\" does not point at dsf-hushtail.exe"
}

no_default() { ! reg_values "$1" | grep '^@=' >/dev/null; }

open_with_in_place() {
    expect_value 'HKLM\Software\Classes\.dsf\OpenWithProgids' 'DSFHushtail.dsf='
}

check_open_with() {
    local command_line="\"$install_dir_win\\dsf-hushtail.exe\" \"%1\""
    open_with_in_place
    no_default 'HKLM\Software\Classes\.dsf' || fail "the default value of .dsf is set"
    no_default 'HKCR\.dsf' ||
        fail "the default value of .dsf, as HKEY_CLASSES_ROOT shows it, is set"
    # DSFHushtail.dsf opens files with the installed window, and has the installed icon.
    expect_value 'HKLM\Software\Classes\DSFHushtail.dsf\shell\open\command' "@=$command_line"
    expect_value 'HKLM\Software\Classes\DSFHushtail.dsf\DefaultIcon' \
        "@=\"$install_dir_win\\dsf-hushtail.ico\""
    # Applications\dsf-hushtail.exe lists .dsf as a supported type.
    expect_value 'HKLM\Software\Classes\Applications\dsf-hushtail.exe\SupportedTypes' '.dsf='
}

# One entry among the installed programs, and ARPPRODUCTICON: the installer keeps the
# product's icon, the list of programs shows it.
check_product() {
    local version icon
    version=$(msi_property "$(package HUSHTAIL_MSI)" ProductVersion)
    expect_one_product "$version"
    icon=$(reg_export 'HKLM\Software\Classes\Installer\Products' | reg_read icon || true)
    [[ $icon == [Cc]:\\* ]] || fail "the product icon is ${icon:-none}"
    icon=${icon:3}
    cmp "$c_drive/${icon//\\//}" "$source_dir/res/icons/dsf-hushtail.ico" ||
        fail "the product's icon is not the application icon"
}

# The installed window, started as "Open with" starts it: it opens on a DSF file, keeps
# running, and closes when asked to (taskkill without /f asks, as closing it by hand does).
check_window() {
    wine "$install_dir_win\\dsf-hushtail.exe" "$(win "$track")" >"$logs/window.log" 2>&1 &
    local pid=$! window="" _
    for _ in $(seq 60); do
        window=$(xdotool search --name '^DSF_Hushtail$' 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    [ -n "$window" ] || fail "no window named DSF_Hushtail appeared"
    sleep 3
    if ! kill -0 "$pid" 2>/dev/null || ! xdotool search --name '^DSF_Hushtail$' >/dev/null; then
        fail "the installed dsf-hushtail.exe did not keep running with its window"
    fi
    wine taskkill /im dsf-hushtail.exe >/dev/null 2>&1 || true
    for _ in $(seq 40); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" 2>/dev/null || true
            return 0
        fi
        sleep 0.5
    done
    wine taskkill /f /im dsf-hushtail.exe >/dev/null 2>&1 || true
    kill "$pid" 2>/dev/null || true
    fail "the window did not close when asked to"
}

nothing_left() {
    local left=0 link key
    [ ! -e "$install_dir" ] || { echo "left: $install_dir"; ls -A "$install_dir"; left=1; }
    for link in "${shortcuts[@]}"; do
        [ ! -e "$link" ] || { echo "left: $link"; left=1; }
    done
    for key in 'HKLM\Software\Classes\DSFHushtail.dsf' \
        'HKLM\Software\Classes\Applications\dsf-hushtail.exe'; do
        ! key_exists "$key" || { echo "left: $key"; left=1; }
    done
    if [ "$(reg_export 'HKLM\Software\Classes\.dsf' || true)" != "$(cat "$work/dsf-before.reg")" ]; then
        echo "left: HKLM\\Software\\Classes\\.dsf"
        reg_export 'HKLM\Software\Classes\.dsf' || true
        left=1
    fi
    no_product || { echo "left in the list of programs: $(installed_products)"; left=1; }
    return $left
}

# The clean-up of the installed checks, which runs also when they fail.
check_uninstall() {
    run_msiexec /x "$(package HUSHTAIL_MSI)" uninstall ||
        fail "msiexec /x does not uninstall the package"
    nothing_left || fail "the uninstall leaves a folder, shortcut, registry key or program entry"
}

# Installing over an installed version: a rebuild of this version (another product code),
# the next revision and the next build number, from scripts/windows-package --version.
check_upgrades() {
    local msi rebuild higher_revision newer version higher_version newer_version
    msi=$(package HUSHTAIL_MSI)
    rebuild=$(package HUSHTAIL_MSI_REBUILD)
    higher_revision=$(package HUSHTAIL_MSI_NEXT_REVISION)
    newer=$(package HUSHTAIL_MSI_NEXT_BUILD)
    version=$(msi_property "$msi" ProductVersion)
    higher_version=$(msi_property "$higher_revision" ProductVersion)
    newer_version=$(msi_property "$newer" ProductVersion)
    [ "$(msi_property "$msi" ProductCode)" != "$(msi_property "$rebuild" ProductCode)" ] ||
        fail "a rebuild of $version has the same product code"
    [ "$(msi_property "$rebuild" ProductVersion)" = "$version" ] ||
        fail "the rebuild is not of version $version"

    run_msiexec /i "$msi" again || fail "$version does not install again"
    expect_one_product "$version"
    run_msiexec /i "$rebuild" rebuild || fail "the rebuild of $version does not install over it"
    expect_one_product "$version" "$(msi_property "$rebuild" ProductCode)"
    run_msiexec /i "$higher_revision" higher-revision ||
        fail "$higher_version does not install over $version"
    expect_one_product "$higher_version"
    run_msiexec /i "$newer" newer || fail "$newer_version does not install over $higher_version"
    expect_one_product "$newer_version"
    installed_files || fail "the programs are not in place after the upgrades"
    shortcut_in_place || fail "the shortcut is not in place after the upgrades"
    open_with_in_place
    ! run_msiexec /i "$msi" downgrade || fail "$version installs over $newer_version"
    expect_one_product "$newer_version"
    run_msiexec /x "$newer" uninstall-newer || fail "msiexec /x does not uninstall $newer_version"
    nothing_left || fail "something is left after the upgrades and the uninstall"
}

case $step in
icon | prefix | zip | install | files | cli | shortcut | open_with | product | window | \
    uninstall | upgrades)
    "check_$step"
    ;;
*) fail "no such step" ;;
esac
echo "package.windows.$step: passed"
