# cmake/web_build.cmake: configures and builds the web build in a tree of its own and makes
# its page (BINARY/page/). `make web` and the web page's tests both run it:
#     cmake -DSOURCE=DIR -DBINARY=DIR [-DWERROR=ON] -P cmake/web_build.cmake
# Debian's emscripten runs its Python tools with the first python3 on PATH, and it is packaged
# for Debian's; its JavaScript tools run in node, which finds Debian's node-acorn only in
# /usr/share/nodejs. The browser alone is built: the tools, tests and benchmarks are native.
foreach(variable SOURCE BINARY)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "web_build.cmake: set -D${variable}=")
    endif()
endforeach()
if(NOT DEFINED WERROR)
    set(WERROR OFF)
endif()
set(TOOLCHAIN /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(NOT EXISTS ${TOOLCHAIN})
    message(FATAL_ERROR "web_build.cmake: no ${TOOLCHAIN}: install emscripten")
endif()
set(ENVIRONMENT PATH=/usr/bin:$ENV{PATH} NODE_PATH=/usr/share/nodejs)
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT}
            ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
            -DCMAKE_BUILD_TYPE=MinSizeRel -DCATBROWSE_WERROR=${WERROR} -DCATBROWSE_TESTS=OFF
            -DCATBROWSE_BENCH=OFF -DCATBROWSE_CATMAKE=OFF -DCATBROWSE_CATFIND=OFF
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT}
            ${CMAKE_COMMAND} --build ${BINARY} --target web_page
    COMMAND_ERROR_IS_FATAL ANY)
