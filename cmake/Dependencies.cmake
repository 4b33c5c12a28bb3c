# The system libraries the stand-in and the components sit on; all come from Debian packages
# (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(trx_pkg alias)
  pkg_check_modules(${alias}_PKG REQUIRED IMPORTED_TARGET ${ARGN})
  add_library(trx::${alias} ALIAS PkgConfig::${alias}_PKG)
endfunction()

trx_pkg(cairo cairo cairo-pdf cairo-png)
trx_pkg(pango pangocairo pangoft2)
trx_pkg(fontconfig fontconfig)
trx_pkg(plist libplist-2.0)
trx_pkg(icu icu-uc icu-i18n)
trx_pkg(curl libcurl)
trx_pkg(crypto libcrypto)
# The HTTPS server that tests of URL loading start on 127.0.0.1.
trx_pkg(httplib cpp-httplib)
trx_pkg(sqlite sqlite3)
trx_pkg(protobufc libprotobuf-c)
trx_pkg(zlib zlib)
trx_pkg(sdl2 sdl2)
trx_pkg(sndfile sndfile)
# JPEG encoding and decoding of the graphics stand-in (libjpeg-turbo), loaded when first used.
trx_pkg(jpeg libjpeg)
# The desktop's services on the session bus (notifications), through GDBus.
trx_pkg(gio gio-2.0)

# trx::<alias>_headers: a library's headers and compile flags without linking it, for the libraries the
# stand-in loads at run time when first needed (platform/foundation/SharedLibrary.h).
function(trx_pkg_headers alias)
  add_library(trx_${alias}_headers INTERFACE)
  target_include_directories(trx_${alias}_headers INTERFACE
    $<TARGET_PROPERTY:PkgConfig::${alias}_PKG,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(trx_${alias}_headers INTERFACE
    $<TARGET_PROPERTY:PkgConfig::${alias}_PKG,INTERFACE_COMPILE_OPTIONS>)
  target_link_libraries(trx_${alias}_headers INTERFACE ${CMAKE_DL_LIBS})
  add_library(trx::${alias}_headers ALIAS trx_${alias}_headers)
endfunction()
trx_pkg_headers(curl)
trx_pkg_headers(crypto)
trx_pkg_headers(protobufc)
trx_pkg_headers(sdl2)
trx_pkg_headers(sndfile)
trx_pkg_headers(jpeg)

# trx::loaded_at_start: the libraries above that the stand-in loads when first used, mapped by the
# dynamic loader before the program runs. The test programs and the fuzz targets link it; the program
# does not (e2e.lazy_libraries checks that it loads them late). A library that dlopen loads keeps its
# thread-local storage (libcurl's TLS libraries, libjpeg, the sound libraries under SDL2) in blocks
# that each thread allocates on first use, and this compiler's AddressSanitizer sizes such a block by
# a guess made for an old C library: a block that starts 16 bytes past a page boundary (about one in
# 256) is taken for one with a header in front, whose "start" and "size" are then read from the
# allocator's own bytes. The leak checker scans that range at the end and dies ("Tracer caught signal
# 11"), after every test passed. Mapped at the start, the libraries keep their storage in each
# thread's static block, which the leak checker scans whole.
add_library(trx_loaded_at_start INTERFACE)
set(loaded_at_start "")
foreach(alias curl crypto protobufc sdl2 sndfile jpeg)
  get_target_property(files PkgConfig::${alias}_PKG INTERFACE_LINK_LIBRARIES)
  list(APPEND loaded_at_start ${files})
endforeach()
list(JOIN loaded_at_start "," loaded_at_start)
target_link_options(trx_loaded_at_start INTERFACE "LINKER:--push-state,--no-as-needed,${loaded_at_start},--pop-state")
add_library(trx::loaded_at_start ALIAS trx_loaded_at_start)

find_package(nlohmann_json 3 REQUIRED)
add_library(trx::nlohmann ALIAS nlohmann_json::nlohmann_json)

find_package(GTest REQUIRED)
