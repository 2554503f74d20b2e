# The catalog test (ctest -R catalog): every text that the sources in cli/ mark with Tr or
# TrN is in the template dsf-hushtail-cli.pot and translated in ja.po (neither untranslated
# nor fuzzy), neither file holds a text the sources no longer have, and every translation has
# the placeholders of its English. A new text without its Japanese fails here.
#   cmake -DCLI_DIR=cli -DWORK_DIR=dir -DXGETTEXT=xgettext -DMSGCMP=msgcmp -DMSGFMT=msgfmt
#         -P check_catalog.cmake
cmake_minimum_required(VERSION 3.25)

foreach(required CLI_DIR WORK_DIR XGETTEXT MSGCMP MSGFMT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "check_catalog.cmake: -D${required}= is missing")
    endif()
endforeach()

set(failures 0)
# Runs the command in CLI_DIR; a failure is told with what it means and counted.
function(expect meaning)
    execute_process(COMMAND ${ARGN}
        WORKING_DIRECTORY ${CLI_DIR}
        RESULT_VARIABLE status
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message("FAILED: ${meaning}\n${output}")
        math(EXPR count "${failures} + 1")
        set(failures ${count} PARENT_SCOPE)
    endif()
endfunction()

file(MAKE_DIRECTORY ${WORK_DIR})
set(sources_pot ${WORK_DIR}/sources.pot)
file(GLOB sources RELATIVE ${CLI_DIR} ${CLI_DIR}/*.cpp ${CLI_DIR}/*.h)
# The options of po/update, which makes the template the same way.
expect("xgettext reads the texts of the sources"
    ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword --keyword=Tr --keyword=TrN:1,2 --keyword=TrNoop
        --add-comments=Translators: --add-location=file --package-name=dsf-hushtail-cli
        --msgid-bugs-address=- --output=${sources_pot} ${sources})

set(template ${CLI_DIR}/po/dsf-hushtail-cli.pot)
set(japanese ${CLI_DIR}/po/ja.po)
# msgcmp DEF REF: every message of REF is in DEF; without --use-untranslated, translated and
# not fuzzy.
expect("po/ja.po translates every text of the sources (run po/update, then translate)"
    ${MSGCMP} ${japanese} ${sources_pot})
expect("po/dsf-hushtail-cli.pot holds every text of the sources (run po/update)"
    ${MSGCMP} --use-untranslated ${template} ${sources_pot})
expect("the sources hold every text of po/dsf-hushtail-cli.pot (run po/update)"
    ${MSGCMP} --use-untranslated ${sources_pot} ${template})
expect("the sources hold every text of po/ja.po (run po/update)"
    ${MSGCMP} --use-untranslated ${sources_pot} ${japanese})
expect("the translations of po/ja.po keep the placeholders of their English"
    ${MSGFMT} --check --output-file=${WORK_DIR}/ja.mo ${japanese})

if(NOT failures EQUAL 0)
    message(FATAL_ERROR "${failures} catalog checks failed")
endif()
message("the catalog is complete")
