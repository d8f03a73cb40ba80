# The simulated board is the hardware: it may read the register layouts the
# driver declares (driver/*/regs/, audio/regs/) and nothing else of the driver.
# Run as: cmake -DSIM_DIR=<sim folder> -P check_sim_includes.cmake
file(GLOB_RECURSE sources ${SIM_DIR}/*.h ${SIM_DIR}/*.cpp)
set(offenders "")
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"(driver|audio)/")
  foreach(line ${includes})
    if(NOT line MATCHES "\"(driver/[a-z0-9]+|audio)/regs/")
      list(APPEND offenders "${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "the simulator reaches into the driver beyond its register layouts:\n${text}")
endif()
