# Debian's hardening, as dpkg-buildflags gives it to Debian's own packages
# with every hardening feature asked for: functions fortified against
# overflows (_FORTIFY_SOURCE), the stack protector, relocations made
# read-only and bound at the start (relro, bind-now), a position-independent
# program. The build type keeps its own say on optimisation and debug
# information. Where dpkg-buildflags is missing, the same flags by hand.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
set(BRASTEL_HARDENING_COMPILE "")
set(BRASTEL_HARDENING_LINK "")
if(DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag IN LISTS flags)
      # How to optimise and what to keep for a debugger are the build type's.
      if(flag MATCHES "^-[gO]" OR flag MATCHES "^-f(file|debug|macro)-prefix-map=")
        continue()
      endif()
      if(kind STREQUAL "LDFLAGS")
        list(APPEND BRASTEL_HARDENING_LINK ${flag})
      else()
        list(APPEND BRASTEL_HARDENING_COMPILE ${flag})
      endif()
    endforeach()
  endforeach()
else()
  set(BRASTEL_HARDENING_COMPILE -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
  set(BRASTEL_HARDENING_LINK -Wl,-z,relro -Wl,-z,now)
endif()
list(REMOVE_DUPLICATES BRASTEL_HARDENING_COMPILE)

foreach(flag IN LISTS BRASTEL_HARDENING_COMPILE)
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    # Fortified functions need an optimised build; without it the C library
    # only warns.
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
  else()
    add_compile_options(${flag})
  endif()
endforeach()
add_link_options(${BRASTEL_HARDENING_LINK})
# Position-independent objects, and programs linked as such.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(BRASTEL_HARDENED ON)
string(REPLACE ";" " " shown "${BRASTEL_HARDENING_COMPILE};${BRASTEL_HARDENING_LINK}")
message(STATUS "Hardened as Debian builds its packages: ${shown} -fPIE -pie")
