# The cross build's tests, run under Wine: ctest starts the .exe files through
# CMAKE_CROSSCOMPILING_EMULATOR, and the test scripts start them with wine themselves. Every
# one carries the label "windows". scripts/windows-check makes the two prefixes named here
# and the X display (scripts/lib/wine-desktop.sh), then runs ctest -L windows.

set(HUSHTAIL_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH
    "Wine prefix of the tests of console programs: C.UTF-8, no display")
set(HUSHTAIL_WINE_DESKTOP_PREFIX "${CMAKE_BINARY_DIR}/window-check/wine-prefix" CACHE PATH
    "Wine prefix of the window's tests: ja_JP.UTF-8, on the X display in DISPLAY")
# The checks write their DSF files with the build machine's make_dsf: a Windows make_dsf
# would need Wine, and a prefix, for every file.
set(HUSHTAIL_HOST_MAKE_DSF "" CACHE FILEPATH
    "make_dsf of a native build of this project (its bench/make_dsf)")
find_program(HUSHTAIL_PYTHON3 python3)

# No dialogs when Wine makes a missing prefix (no Mono or Gecko installers), no debug chatter.
set(hushtail_wine_environment
    WINEARCH=win64 WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")

# hushtail_wine_console_test(test [locale]): a program without windows, without a display.
# Unix names and arguments reach it as UTF-16 converted from the locale's character set, which
# must be UTF-8: C.UTF-8, or the locale given, from which Wine takes the display language
# (ja_JP.UTF-8: Japanese).
function(hushtail_wine_console_test test)
    set(locale C.UTF-8)
    if(ARGC GREATER 1)
        set(locale ${ARGV1})
    endif()
    set(environment ${hushtail_wine_environment} LC_ALL=${locale}
        WINEPREFIX=${HUSHTAIL_WINE_PREFIX})
    set_tests_properties(${test} PROPERTIES
        LABELS windows
        ENVIRONMENT "${environment}"
        ENVIRONMENT_MODIFICATION DISPLAY=unset:)
endfunction()

# hushtail_wine_desktop_test(test): windows drawn in the Japanese locale (in the C locale Wine
# draws Japanese as boxes and misreads UTF-8 names), on the display ctest inherits. They
# share one prefix and one display, so they run one at a time.
function(hushtail_wine_desktop_test test)
    set(environment ${hushtail_wine_environment} LC_ALL=ja_JP.UTF-8
        WINEPREFIX=${HUSHTAIL_WINE_DESKTOP_PREFIX})
    set_tests_properties(${test} PROPERTIES
        LABELS windows
        ENVIRONMENT "${environment}"
        RESOURCE_LOCK wine_desktop)
endfunction()
