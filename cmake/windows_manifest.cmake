# hushtail_long_path_manifest(target): embeds cmake/long-path-aware.manifest in a Windows
# executable. MinGW links it as a resource compiled by windres (the caller enables the RC
# language); MSVC's linker merges a .manifest source into the one it makes itself.
function(hushtail_long_path_manifest target)
    set(manifest "${PROJECT_SOURCE_DIR}/cmake/long-path-aware.manifest")
    if(MSVC)
        target_sources(${target} PRIVATE "${manifest}")
    else()
        # 1 is the resource id Windows reads an executable's manifest from, 24 RT_MANIFEST.
        set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}-manifest.rc")
        file(CONFIGURE OUTPUT "${rc}" CONTENT "1 24 \"@manifest@\"\n" @ONLY)
        set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${manifest}")
        target_sources(${target} PRIVATE "${rc}")
    endif()
endfunction()
