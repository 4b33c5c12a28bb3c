# Sources a library gets besides its globbed .cpp/.c files.
enable_language(ASM)

# trx_protobuf_c(<target> <file.proto>): compiles the .proto with protoc-c at build time into
# <build>/generated/<folder of the proto>/<name>.pb-c.{c,h} and adds the C file to the target, so that
# its sources include "<folder of the proto>/<name>.pb-c.h". The generated code calls protobuf-c through
# the table that loads it on first use (platform/system/ProtobufCCalls.h): <target> depends on
# platform_system.
function(trx_protobuf_c target proto)
  find_program(PROTOC_C protoc-c REQUIRED)
  get_filename_component(name ${proto} NAME_WE)
  get_filename_component(folder ${proto} DIRECTORY)
  set(out ${CMAKE_BINARY_DIR}/generated/${folder})
  add_custom_command(
    OUTPUT ${out}/${name}.pb-c.c ${out}/${name}.pb-c.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${PROTOC_C} --proto_path=${CMAKE_SOURCE_DIR}/${folder} --c_out=${out} ${CMAKE_SOURCE_DIR}/${proto}
    DEPENDS ${CMAKE_SOURCE_DIR}/${proto}
    COMMENT "protoc-c ${proto}")
  target_sources(${target} PRIVATE ${out}/${name}.pb-c.c ${out}/${name}.pb-c.h)
  set_source_files_properties(${out}/${name}.pb-c.c PROPERTIES
    COMPILE_OPTIONS "-include;${CMAKE_SOURCE_DIR}/platform/system/ProtobufCCalls.h")
endfunction()

# trx_arch_sources(<target> <folder>): adds the .S/.cpp/.c files of <folder>/<processor> (x86_64,
# aarch64); a processor without its folder stops the configuration instead of building without it.
function(trx_arch_sources target folder)
  set(arch_folder ${CMAKE_SOURCE_DIR}/${folder}/${CMAKE_SYSTEM_PROCESSOR})
  if(NOT IS_DIRECTORY ${arch_folder})
    message(FATAL_ERROR "${folder} has no code for the processor ${CMAKE_SYSTEM_PROCESSOR}")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${arch_folder}/*.S ${arch_folder}/*.cpp ${arch_folder}/*.c)
  target_sources(${target} PRIVATE ${sources})
endfunction()
