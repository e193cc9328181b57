# The arrows between the layers, checked on every source's includes. Run as part of the build of
# each layer (the root CMakeLists.txt: pinvale_include_rules), so an include across a forbidden
# arrow fails the build even where the link would still succeed (a header-only use):
#
#   cmake -DROOT=DIR -DLAYER=NAME [-DSTAMP=FILE] -P cmake/include_rules.cmake
#
# checks every .cpp and .h of the layer's folder under DIR and, when all hold, touches STAMP.
# A layer's row: its folder, the include prefixes it may use (its own folder is always allowed),
# and the headers under those prefixes it may still not use. Quoted includes only: <...> is the
# system's. A new layer is a new row here and a pinvale_include_rules call.

cmake_minimum_required(VERSION 3.25)

# Folders whose files a layer's check reads, below ROOT (recursive).
set(folder_base base)
set(folder_engine engine)
set(folder_records records)
set(folder_league league)
set(folder_accounts accounts)
set(folder_door door)
set(folder_screens screens)
set(folder_web web)
set(folder_ssh ssh)
set(folder_app app)

# What each layer may include beyond its own folder.
set(allowed_base "")
set(allowed_engine base/)
# The records keep the engine's values and check kept games by its rules; they never play.
set(allowed_records engine/ base/)
set(refused_records engine/house_player.h engine/simple_policies.h engine/frame_model.h)
# The league between boards, over each board's records; like them, it never plays.
set(allowed_league records/ engine/ base/)
set(refused_league ${refused_records})
# The accounts of the server modes: kept in files of the data directory like the records.
set(allowed_accounts records/ base/)
set(allowed_door base/)
# The door's one face for the screens is door/door.h (with door/types.h, which it includes).
set(allowed_screens door/door.h door/types.h league/ accounts/ records/ engine/ base/)
# The web front door: HTTP and WebSocket at the door's level.
set(allowed_web door/ base/)
# The SSH server mode: libssh at the door's level; the program answers what accounts hold.
set(allowed_ssh door/ base/)
set(allowed_app base/ engine/ records/ league/ accounts/ door/ web/ ssh/ screens/ app/)

if(NOT DEFINED ROOT OR NOT DEFINED LAYER)
  message(FATAL_ERROR "include_rules.cmake: give -DROOT=DIR and -DLAYER=NAME")
endif()
if(NOT DEFINED folder_${LAYER})
  message(FATAL_ERROR "include_rules.cmake: no row for the layer \"${LAYER}\"")
endif()
set(folder ${folder_${LAYER}})
set(allowed ${folder}/ ${allowed_${LAYER}})
set(refused ${refused_${LAYER}})

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
list(SORT sources)
set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    set(ok FALSE)
    foreach(prefix IN LISTS allowed)
      string(FIND "${header}" "${prefix}" at)
      if(at EQUAL 0)
        set(ok TRUE)
      endif()
    endforeach()
    if(header IN_LIST refused)
      set(ok FALSE)
    endif()
    if(NOT ok)
      string(APPEND faults "\n  ${source} includes \"${header}\"")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN allowed " " allowed_text)
  set(refused_text "")
  if(refused)
    list(JOIN refused " " refused_text)
    set(refused_text " (but not ${refused_text})")
  endif()
  message(FATAL_ERROR "include across a forbidden arrow: the ${LAYER} layer may include only "
                      "${allowed_text}${refused_text} (docs/architecture.md):${faults}")
endif()
if(DEFINED STAMP)
  file(TOUCH ${STAMP})
endif()
