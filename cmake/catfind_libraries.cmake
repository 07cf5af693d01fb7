# Finds what catfind is built with: PCRE2 (its 8-bit library, with the JIT where the machine
# has one) matches the patterns. Sets CATBROWSE_WITH_CATFIND as CATBROWSE_CATFIND asks: ON
# fails where it is missing, AUTO leaves catfind out (and its tests and its part of the
# package) and says why.
set(CATBROWSE_WITH_CATFIND OFF)
if(NOT CATBROWSE_CATFIND STREQUAL "OFF")
    set(missing)
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
        pkg_check_modules(PCRE2 QUIET IMPORTED_TARGET libpcre2-8)
    endif()
    if(NOT PkgConfig_FOUND)
        list(APPEND missing pkg-config)
    endif()
    if(NOT PCRE2_FOUND)
        list(APPEND missing libpcre2-dev)
    endif()
    if(NOT missing)
        set(CATBROWSE_WITH_CATFIND ON)
    else()
        list(JOIN missing " " missing)
        string(CONCAT advice "install them with `bash .ci/install-deps --libraries`, or configure with "
                   "-DCATBROWSE_CATFIND=OFF to build without catfind")
        if(CATBROWSE_CATFIND STREQUAL "ON")
            message(FATAL_ERROR "catfind needs Debian's ${missing}: ${advice}")
        endif()
        message(STATUS "catfind left out: it needs Debian's ${missing}; ${advice}")
    endif()
endif()
