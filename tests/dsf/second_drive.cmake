# A second drive letter for one folder under Wine, for the folder lock's test
# (tests/dsf/folder_lock_test.cpp). Wine keeps each drive letter as a link in its prefix's
# dosdevices folder and does not take one from DefineDosDeviceW (Wine 8 lists the letter but
# opens nothing through it), so the link is made here before the test runs and taken away
# after it:
#   cmake -DACTION=make|remove -DPREFIX=<Wine prefix> -DLETTER=<y> -DFOLDER=<folder> -P ...
foreach(variable ACTION PREFIX LETTER FOLDER)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "second_drive.cmake: ${variable} is not set")
    endif()
endforeach()
set(link "${PREFIX}/dosdevices/${LETTER}:")
if(ACTION STREQUAL "make")
    file(MAKE_DIRECTORY "${FOLDER}" "${PREFIX}/dosdevices")
    file(REMOVE "${link}")
    file(CREATE_LINK "${FOLDER}" "${link}" SYMBOLIC)
elseif(ACTION STREQUAL "remove")
    file(REMOVE "${link}")
    file(REMOVE_RECURSE "${FOLDER}")
else()
    message(FATAL_ERROR "second_drive.cmake: ACTION is make or remove, not ${ACTION}")
endif()
