# CLI11 and nlohmann/json for a cross build. Both are header-only, so the build machine's
# Debian packages serve any target; but their CMake packages point at /usr/include, and that
# folder on the include path would pull the build machine's C library headers into a
# Windows build. Only their two header trees are given, through a folder of links made here.
set(HUSHTAIL_HOST_INCLUDE_DIR "/usr/include" CACHE PATH
    "Where the build machine keeps the CLI/ and nlohmann/ header trees")

set(_hushtail_staged "${CMAKE_BINARY_DIR}/host-headers")
foreach(_tree CLI nlohmann)
    if(NOT EXISTS "${HUSHTAIL_HOST_INCLUDE_DIR}/${_tree}")
        message(FATAL_ERROR "${HUSHTAIL_HOST_INCLUDE_DIR}/${_tree} is missing: install "
                            "libcli11-dev and nlohmann-json3-dev")
    endif()
    if(NOT EXISTS "${_hushtail_staged}/${_tree}")
        file(MAKE_DIRECTORY "${_hushtail_staged}")
        file(CREATE_LINK "${HUSHTAIL_HOST_INCLUDE_DIR}/${_tree}" "${_hushtail_staged}/${_tree}"
             SYMBOLIC COPY_ON_ERROR)
    endif()
endforeach()

# Imported targets with the names the packages' own configs define; their include folders
# count as system headers, so their warnings stay out of ours.
foreach(_target CLI11::CLI11 nlohmann_json::nlohmann_json)
    if(NOT TARGET ${_target})
        add_library(${_target} INTERFACE IMPORTED)
        set_target_properties(${_target} PROPERTIES
            INTERFACE_INCLUDE_DIRECTORIES "${_hushtail_staged}")
    endif()
endforeach()
