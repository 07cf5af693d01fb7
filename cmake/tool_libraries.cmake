# Finds what the tools are built with, for the build and for the fuzz targets alike.
#
# catbrowse_tool_libraries(TOOL OTHERWISE LIBRARY...): finds a tool's libraries with pkg-config
# and sets CATBROWSE_WITH_<TOOL> as CATBROWSE_<TOOL> asks: ON fails where one is missing, AUTO
# leaves the tool out (and its tests and its part of the package) and says why, OFF looks for
# nothing. OTHERWISE ends the advice: what building without the tool gives. Each LIBRARY is
# "PREFIX MODULES PACKAGES": the prefix of the PkgConfig::PREFIX target the tool links, the
# pkg-config modules and the Debian packages that give them, lists separated by commas.
function(catbrowse_tool_libraries tool otherwise)
    string(TOUPPER "${tool}" option)
    set(CATBROWSE_WITH_${option} OFF PARENT_SCOPE)
    if(CATBROWSE_${option} STREQUAL "OFF")
        return()
    endif()
    set(missing)
    find_package(PkgConfig QUIET)
    if(NOT PkgConfig_FOUND)
        list(APPEND missing pkg-config)
    endif()
    foreach(library IN LISTS ARGN)
        separate_arguments(parts UNIX_COMMAND "${library}")
        list(GET parts 0 prefix)
        list(GET parts 1 modules)
        list(GET parts 2 packages)
        string(REPLACE "," ";" modules "${modules}")
        string(REPLACE "," ";" packages "${packages}")
        if(PkgConfig_FOUND)
            # GLOBAL: the targets are linked in other folders than the one that found them.
            pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${modules})
        endif()
        if(NOT ${prefix}_FOUND)
            list(APPEND missing ${packages})
        endif()
    endforeach()
    if(NOT missing)
        set(CATBROWSE_WITH_${option} ON PARENT_SCOPE)
        return()
    endif()
    list(REMOVE_DUPLICATES missing)
    list(JOIN missing " " missing)
    string(CONCAT advice "install them with `bash .ci/install-deps --libraries`, or configure with "
           "-DCATBROWSE_${option}=OFF to ${otherwise}")
    if(CATBROWSE_${option} STREQUAL "ON")
        message(FATAL_ERROR "${tool} needs Debian's ${missing}: ${advice}")
    endif()
    message(STATUS "${tool} left out: it needs Debian's ${missing}; ${advice}")
endfunction()

# What the tools are built with. catmake: cmark-gfm (with its extensions) parses the Markdown,
# utf8proc takes the accents off letters code page 437 lacks, ICU transliterates other scripts
# and names symbols, zlib reads compressed includes. catfind: PCRE2 (its 8-bit library, with the
# JIT where the machine has one) matches the patterns.
catbrowse_tool_libraries(catmake "build catbrowse and catcheck alone"
    "CMARK_GFM libcmark-gfm libcmark-gfm-dev,libcmark-gfm-extensions-dev"
    "UTF8PROC libutf8proc libutf8proc-dev"
    "ICU icu-uc,icu-i18n libicu-dev"
    "ZLIB zlib zlib1g-dev")
catbrowse_tool_libraries(catfind "build without catfind" "PCRE2 libpcre2-8 libpcre2-dev")
