# Runs make_dsf for 1 MiB of sample data and checks the file against its own header: the
# total file size of the "DSD " chunk and the data chunk size must both fit the file.
#   cmake -DMAKE_DSF=path/to/make_dsf -DOUT=scratch.dsf -P check_make_dsf.cmake
execute_process(COMMAND "${MAKE_DSF}" "${OUT}" 1 RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_dsf failed: ${status}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/read_le.cmake)

file(SIZE "${OUT}" size)
read_le("${OUT}" 12 8 total)
read_le("${OUT}" 84 8 dataChunk)
file(REMOVE "${OUT}")
math(EXPR expectedData "${size} - 80")
if(NOT total EQUAL size)
    message(FATAL_ERROR "header says ${total} bytes, the file has ${size}")
endif()
if(NOT dataChunk EQUAL expectedData)
    message(FATAL_ERROR "data chunk size ${dataChunk}, expected ${expectedData}")
endif()
message(STATUS "make_dsf: ${size} bytes, header agrees")
