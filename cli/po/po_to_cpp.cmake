# Makes the C++ table of a translation catalog (cli/catalog_table.h) from its .po file, for
# the Windows build, which has no gettext; the build runs it whenever the .po file changes:
#   cmake -DPO_FILE=ja.po -DOUTPUT=catalog_ja.cpp -P po_to_cpp.cmake
# It reads what this catalog holds: entries apart by blank lines, an msgid (and msgid_plural)
# with the one msgstr (or msgstr[0]) of a language that has one form for every count, strings
# over several lines. Fuzzy and untranslated entries are left out, as msgfmt leaves them out.
# PO strings are C strings, so their escapes go into the table as they are.
cmake_minimum_required(VERSION 3.25)

foreach(required PO_FILE OUTPUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "po_to_cpp.cmake: -D${required}= is missing")
    endif()
endforeach()

set(entries "")
set(count 0)

macro(begin_entry)
    set(in_entry FALSE)
    set(fuzzy FALSE)
    set(field "")
    set(english "")
    set(translation "")
endmacro()

macro(end_entry)
    if(in_entry AND NOT english STREQUAL "" AND NOT translation STREQUAL "" AND NOT fuzzy)
        string(APPEND entries "    {\"${english}\",\n     \"${translation}\"},\n")
        math(EXPR count "${count} + 1")
    endif()
    begin_entry()
endmacro()

# A keyword line (msgid "…") or a continuation line ("…") in the variable line: the text
# between its quotes goes to the field it belongs to.
macro(take_line)
    if(line MATCHES "^msgctxt ")
        message(FATAL_ERROR "${PO_FILE}: message contexts are not read: ${line}")
    elseif(line MATCHES "^msgid \"(.*)\"[ \t]*$")
        if(in_entry)
            message(FATAL_ERROR "${PO_FILE}: no blank line before ${line}")
        endif()
        set(in_entry TRUE)
        set(field english)
        set(english "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^msgid_plural \"(.*)\"[ \t]*$")
        set(field "")
    elseif(line MATCHES "^msgstr(\\[0\\])? \"(.*)\"[ \t]*$")
        set(field translation)
        set(translation "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^msgstr\\[[1-9][0-9]*\\] \"(.*)\"")
        # The table holds one form a text; a language with more needs gettext's plural rules.
        if(NOT CMAKE_MATCH_1 STREQUAL "")
            message(FATAL_ERROR "${PO_FILE}: more than one plural form: ${line}")
        endif()
        set(field "")
    elseif(line MATCHES "^\"(.*)\"[ \t]*$")
        if(NOT field STREQUAL "")
            string(APPEND ${field} "${CMAKE_MATCH_1}")
        endif()
    else()
        message(FATAL_ERROR "${PO_FILE}: a line that is not read: ${line}")
    endif()
endmacro()

begin_entry()
file(READ "${PO_FILE}" rest)
# Line by line through string(FIND) rather than as a CMake list, whose items would be split
# at the texts' semicolons and joined at their brackets.
while(NOT rest STREQUAL "")
    string(FIND "${rest}" "\n" line_end)
    if(line_end EQUAL -1)
        set(line "${rest}")
        set(rest "")
    else()
        string(SUBSTRING "${rest}" 0 ${line_end} line)
        math(EXPR next "${line_end} + 1")
        string(SUBSTRING "${rest}" ${next} -1 rest)
    endif()
    if(line MATCHES "^[ \t\r]*$")
        end_entry()
    elseif(line MATCHES "^#,.*fuzzy")
        set(fuzzy TRUE)
    elseif(NOT line MATCHES "^#")
        take_line()
    endif()
endwhile()
end_entry()

get_filename_component(po_name "${PO_FILE}" NAME)
file(WRITE "${OUTPUT}"
    "// Made from cli/po/${po_name} by cli/po/po_to_cpp.cmake when the tool is built.\n"
    "#include \"catalog_table.h\"\n"
    "\n"
    "namespace hushtail {\n"
    "namespace {\n"
    "\n"
    "constexpr CatalogEntry kEntries[${count}] = {\n"
    "${entries}"
    "};\n"
    "\n"
    "}  // namespace\n"
    "\n"
    "std::span<const CatalogEntry> JapaneseCatalog() {\n"
    "    return kEntries;\n"
    "}\n"
    "\n"
    "}  // namespace hushtail\n")
