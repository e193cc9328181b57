# The layers' include check (cmake/include_rules.cmake) on a small tree planted in WORK: each case
# is one file of a layer with one include, and whether the check lets it through. A refused case
# must fail the check and name the file and the header; an allowed one must pass.
#
#   cmake -DCHECK=cmake/include_rules.cmake -DWORK=DIR -P planted_includes.cmake
cmake_minimum_required(VERSION 3.25)

# layer|file|header|allowed
set(cases
    "screens|screens/planted.cpp|door/dropfile.h|no"
    "screens|screens/play/planted.h|door/console_text.h|no"
    "screens|screens/planted.cpp|door/door.h|yes"
    "records|records/planted.cpp|engine/house_player.h|no"
    "records|records/planted.cpp|screens/screens.h|no"
    "records|records/planted.cpp|engine/house_game.h|yes"
    "records|records/planted.cpp|league/league_config.h|no"
    "records|records/planted.h|accounts/accounts.h|no"
    "league|league/planted.cpp|screens/screens.h|no"
    "league|league/planted.h|engine/house_player.h|no"
    "league|league/planted.cpp|accounts/password_hash.h|no"
    "league|league/planted.cpp|records/dailyplay.h|yes"
    "accounts|accounts/planted.cpp|league/league_keys.h|no"
    "accounts|accounts/planted.cpp|records/dailyplay.h|yes"
    "engine|engine/planted.cpp|records/dailyplay.h|no"
    "door|door/planted.h|engine/card.h|no"
    "door|door/planted.cpp|door/cp437.h|yes"
    "door|door/planted.cpp|base/file_io.h|yes"
    "web|web/planted.cpp|screens/screens.h|no"
    "base|base/planted.cpp|door/door.h|no"
    "app|app/planted.cpp|door/dropfile.h|yes")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 layer)
  list(GET fields 1 file)
  list(GET fields 2 header)
  list(GET fields 3 allowed)
  set(root ${WORK}/${layer}-${allowed})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/${file} "#include <string>\n#include \"${header}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DLAYER=${layer} -P ${CHECK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(allowed STREQUAL "yes" AND NOT status EQUAL 0)
    string(APPEND failures "\n${layer}: ${file} including ${header} was refused:\n${err}")
  elseif(allowed STREQUAL "no")
    string(FIND "${err}" "${file} includes \"${header}\"" named)
    if(status EQUAL 0 OR named EQUAL -1)
      string(APPEND failures
             "\n${layer}: ${file} including ${header} was not refused by name:\n${err}")
    endif()
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "the include check is wrong:${failures}")
endif()
message(STATUS "include check: every planted case as expected")
