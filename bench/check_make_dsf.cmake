# Runs make_dsf for 1 MiB of sample data and checks the file against its own header: the
# total file size of the "DSD " chunk and the data chunk size must both fit the file.
#   cmake -DMAKE_DSF=path/to/make_dsf -DOUT=scratch.dsf -P check_make_dsf.cmake
execute_process(COMMAND "${MAKE_DSF}" "${OUT}" 1 RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_dsf failed: ${status}")
endif()

# An 8-byte little-endian field at offset as a number (sizes here stay far below 2^63).
function(read_le64 file offset out)
    file(READ "${file}" hex OFFSET ${offset} LIMIT 8 HEX)
    set(value 0)
    foreach(i RANGE 7 0 -1)
        math(EXPR at "${i} * 2")
        string(SUBSTRING "${hex}" ${at} 2 byte)
        math(EXPR value "(${value} << 8) + 0x${byte}")
    endforeach()
    set(${out} ${value} PARENT_SCOPE)
endfunction()

file(SIZE "${OUT}" size)
read_le64("${OUT}" 12 total)
read_le64("${OUT}" 84 dataChunk)
file(REMOVE "${OUT}")
math(EXPR expectedData "${size} - 80")
if(NOT total EQUAL size)
    message(FATAL_ERROR "header says ${total} bytes, the file has ${size}")
endif()
if(NOT dataChunk EQUAL expectedData)
    message(FATAL_ERROR "data chunk size ${dataChunk}, expected ${expectedData}")
endif()
message(STATUS "make_dsf: ${size} bytes, header agrees")
