# gr_embed_resources(TARGET NAME FILES f1 f2 ...): compiles the files into TARGET as byte arrays,
# reachable at run time by their file names through gr::findBuiltinResource (engine/resources).
add_executable(gr_embed ${CMAKE_SOURCE_DIR}/tools/embed/embed.cpp)
set_target_properties(gr_embed PROPERTIES CXX_STANDARD 20)

function(gr_embed_resources target name)
    cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    add_custom_command(OUTPUT ${out}
        COMMAND gr_embed ${out} ${name} ${ARG_FILES}
        DEPENDS gr_embed ${ARG_FILES}
        COMMENT "Embedding ${name}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
endfunction()
