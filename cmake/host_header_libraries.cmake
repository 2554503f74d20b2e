# CLI11, nlohmann/json, utfcpp and {fmt} for a cross build. All four are header-only (fmt
# as its header-only build), so the build machine's Debian packages serve any target; but
# their CMake packages point at /usr/include, and that folder on the include path would pull
# the build machine's C library headers into a Windows build. Only their header trees are
# given, through a folder of links made here.
set(HUSHTAIL_HOST_INCLUDE_DIR "/usr/include" CACHE PATH
    "Where the build machine keeps the CLI/, nlohmann/, utf8cpp/ and fmt/ header trees")

set(_hushtail_staged "${CMAKE_BINARY_DIR}/host-headers")
# Each tree with the package that installs it.
set(_hushtail_trees CLI nlohmann utf8cpp fmt)
set(_hushtail_packages libcli11-dev nlohmann-json3-dev libutfcpp-dev libfmt-dev)
foreach(_tree _package IN ZIP_LISTS _hushtail_trees _hushtail_packages)
    if(NOT EXISTS "${HUSHTAIL_HOST_INCLUDE_DIR}/${_tree}")
        message(FATAL_ERROR "${HUSHTAIL_HOST_INCLUDE_DIR}/${_tree} is missing: install "
                            "${_package}")
    endif()
    if(NOT EXISTS "${_hushtail_staged}/${_tree}")
        file(MAKE_DIRECTORY "${_hushtail_staged}")
        file(CREATE_LINK "${HUSHTAIL_HOST_INCLUDE_DIR}/${_tree}" "${_hushtail_staged}/${_tree}"
             SYMBOLIC COPY_ON_ERROR)
    endif()
endforeach()

# Imported targets with the names the packages' own configs define; their include folders
# count as system headers, so their warnings stay out of ours. utfcpp's config gives the
# folder that holds utf8.h, not the one above it.
foreach(_target CLI11::CLI11 nlohmann_json::nlohmann_json utf8cpp fmt::fmt-header-only)
    if(NOT TARGET ${_target})
        add_library(${_target} INTERFACE IMPORTED)
        set_target_properties(${_target} PROPERTIES
            INTERFACE_INCLUDE_DIRECTORIES "${_hushtail_staged}")
    endif()
endforeach()
set_target_properties(utf8cpp PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_hushtail_staged}/utf8cpp")
if(NOT TARGET utf8::cpp)
    add_library(utf8::cpp ALIAS utf8cpp)
endif()
set_target_properties(fmt::fmt-header-only PROPERTIES
    INTERFACE_COMPILE_DEFINITIONS "FMT_HEADER_ONLY=1")
