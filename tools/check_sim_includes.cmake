# The simulated board is the hardware: it may read the register layouts the
# driver declares (driver/*/regs/, audio/regs/) and nothing else of the driver,
# and it links no driver library.
# Run as: cmake -DSIM_DIR=<sim folder> -DROOT=<project root> [-DSIM_LINKS=<libraries>] -P check_sim_includes.cmake
# Every include is resolved as the compiler would find it: a quoted one beside
# its file first, then from the project root, so "../driver/..." and
# <driver/...> are caught as well as "driver/...".
cmake_policy(SET CMP0057 NEW)
file(GLOB_RECURSE sources ${SIM_DIR}/*.h ${SIM_DIR}/*.cpp)
set(offenders "")
foreach(source ${sources})
  get_filename_component(folder ${source} DIRECTORY)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line ${includes})
    if(NOT line MATCHES "[\"<]([^\">]+)[\">]")
      continue()
    endif()
    set(named ${CMAKE_MATCH_1})
    cmake_path(ABSOLUTE_PATH named BASE_DIRECTORY ${folder} NORMALIZE OUTPUT_VARIABLE beside)
    if(line MATCHES "\"" AND EXISTS ${beside})
      set(found ${beside})
    else()
      cmake_path(ABSOLUTE_PATH named BASE_DIRECTORY ${ROOT} NORMALIZE OUTPUT_VARIABLE found)
    endif()
    cmake_path(IS_PREFIX ROOT ${found} NORMALIZE inside)
    if(NOT inside)
      continue()  # a system or library header
    endif()
    cmake_path(RELATIVE_PATH found BASE_DIRECTORY ${ROOT} OUTPUT_VARIABLE relative)
    if(relative MATCHES "^(driver|audio)/" AND NOT relative MATCHES "^(driver/[a-z0-9]+|audio)/regs/")
      list(APPEND offenders "${source}: ${line}")
    endif()
  endforeach()
endforeach()
foreach(library ${SIM_LINKS})
  if(library MATCHES "^(orvasta_driver|sonoria_driver|Orvasta|Sonoria)$")
    list(APPEND offenders "the simulator links ${library}")
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "the simulator reaches into the driver beyond its register layouts:\n${text}")
endif()
