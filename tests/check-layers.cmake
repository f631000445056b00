# Checks from the compile commands of a build that the layers point down only:
#   - no source of the report layer, logic/ or resolution/ has an include folder that holds a
#     header of the application (shell/, above them), nor includes one by name;
#   - logic/ and resolution/ see neither each other's headers nor include them;
#   - the report layer sees nothing of logic/ or resolution/.
#
#   cmake -DSOURCE_DIR=<source> -DCOMPILE_COMMANDS=<build>/compile_commands.json -P check-layers.cmake
cmake_minimum_required(VERSION 3.25)

# The headers of each layer, by folder; an application header is one directly in shell/.
function(headers_of folder out)
  file(GLOB found RELATIVE ${folder} ${folder}/*.h)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
headers_of(${SOURCE_DIR}/shell app_headers)
headers_of(${SOURCE_DIR}/logic logic_headers)
headers_of(${SOURCE_DIR}/resolution resolution_headers)
set(report_forbidden ${app_headers} ${logic_headers} ${resolution_headers})
set(logic_forbidden ${app_headers} ${resolution_headers})
set(resolution_forbidden ${app_headers} ${logic_headers})

file(READ ${COMPILE_COMMANDS} database)
string(JSON count LENGTH "${database}")
math(EXPR last "${count} - 1")
set(problems "")
set(checked 0)
foreach(i RANGE ${last})
  string(JSON file GET "${database}" ${i} file)
  string(JSON command GET "${database}" ${i} command)
  file(RELATIVE_PATH relative ${SOURCE_DIR} ${file})
  if(relative MATCHES "^shell/report/")
    set(forbidden ${report_forbidden})
  elseif(relative MATCHES "^logic/")
    set(forbidden ${logic_forbidden})
  elseif(relative MATCHES "^resolution/")
    set(forbidden ${resolution_forbidden})
  else()
    continue()
  endif()
  math(EXPR checked "${checked} + 1")

  # Every include folder of the command, and what it holds that this layer must not see.
  string(REGEX MATCHALL "(-I|-isystem )[^ ]+" flags "${command}")
  foreach(flag IN LISTS flags)
    string(REGEX REPLACE "^(-I|-isystem )" "" folder "${flag}")
    headers_of(${folder} visible)
    foreach(header IN LISTS visible)
      if(header IN_LIST forbidden)
        list(APPEND problems "${relative}: include folder ${folder} holds ${header}")
      endif()
    endforeach()
  endforeach()

  # Every header the source names, by its last path component.
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" name "${line}")
    get_filename_component(name ${name} NAME)
    if(name IN_LIST forbidden)
      list(APPEND problems "${relative}: includes ${name}")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no source of the lower layers in ${COMPILE_COMMANDS}")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "A lower layer can see a layer above or beside it:\n  ${text}")
endif()
message(STATUS "layers: ${checked} sources of the lower layers see only what is below them")
