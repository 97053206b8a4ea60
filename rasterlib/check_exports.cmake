# Fails the build when the DLL's export table is not exactly the six
# operations under their plain names. Run with -DOBJDUMP=... -DDLL=...
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot read the export table of ${DLL}")
endif()
# Square brackets would confuse CMake lists: take them out before splitting.
string(REGEX REPLACE "\\[Ordinal/Name Pointer\\]" "ORDINAL_NAME_TABLE" dump "${dump}")
string(REGEX MATCH "ORDINAL_NAME_TABLE Table[^\n]*\n(([^\n]+\n)*)" table "${dump}")
string(REGEX REPLACE "\\[ *[0-9]+\\] +" "" table "${CMAKE_MATCH_1}")
string(REGEX REPLACE "[ \t]+" "" table "${table}")
string(STRIP "${table}" table)
string(REPLACE "\n" ";" names "${table}")
list(SORT names)
set(expected ClipDeskewImage Gray8bitDither Gray8bitThreshold ImageProcessing RGB24Gray8 RotateImage90)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "${DLL} exports '${names}', expected '${expected}'")
endif()
