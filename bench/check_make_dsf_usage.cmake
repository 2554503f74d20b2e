# Runs make_dsf with command lines it must refuse: each must end with status 2, print the
# usage, which names every option, and write no file.
#   cmake -DMAKE_DSF=path/to/make_dsf -DOUT=scratch.dsf -P check_make_dsf_usage.cmake
set(refused
    ""
    "--channels 7 OUT"
    "--channels 0 OUT"
    "--groups 0 OUT"
    "--audio-bytes 0 OUT"
    "--audio-bytes 4097 OUT"
    "--audio-zeros 7097 OUT"
    "--channels two OUT"
    "--colour 2 OUT"
    "--groups"
    "OUT OUT2 OUT3"
    "OUT 1x")
foreach(line IN LISTS refused)
    string(REPLACE "OUT" "${OUT}" line "${line}")
    separate_arguments(args UNIX_COMMAND "${line}")
    file(REMOVE "${OUT}")
    execute_process(COMMAND "${MAKE_DSF}" ${args} RESULT_VARIABLE status ERROR_VARIABLE usage)
    if(NOT status EQUAL 2)
        message(FATAL_ERROR "make_dsf ${line}: status ${status}, expected 2")
    endif()
    foreach(expected "usage: make_dsf PATH MEBIBYTES" --channels --groups --audio-bytes
                     --audio-zeros)
        string(FIND "${usage}" "${expected}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "make_dsf ${line}: the usage does not name ${expected}:\n${usage}")
        endif()
    endforeach()
    if(EXISTS "${OUT}")
        message(FATAL_ERROR "make_dsf ${line}: wrote ${OUT}")
    endif()
endforeach()
message(STATUS "make_dsf refused every wrong command line")
