# gr_embed_resources(TARGET NAME FILES f1 f2 ...): compiles the files into TARGET, reachable at run time
# by their file names through gr::findBuiltinResource (engine/resources).
add_executable(gr_embed ${CMAKE_SOURCE_DIR}/tools/embed/embed.cpp)
set_target_properties(gr_embed PROPERTIES CXX_STANDARD 20)

# The assembler's .incbin keeps the pictures out of the C++ compiler (GCC/Clang on ELF systems).
set(GR_EMBED_MODE "")
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE AND NOT WIN32)
    set(GR_EMBED_MODE --incbin)
endif()

function(gr_embed_resources target name)
    cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    add_custom_command(OUTPUT ${out}
        COMMAND gr_embed ${GR_EMBED_MODE} ${out} ${name} ${ARG_FILES}
        DEPENDS gr_embed ${ARG_FILES}
        COMMENT "Embedding ${name}"
        VERBATIM)
    # With .incbin the compiler does not see the files: rebuild the object when one of them changes.
    set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS "${ARG_FILES}")
    target_sources(${target} PRIVATE ${out})
endfunction()
