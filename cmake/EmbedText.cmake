# Text files compiled into a library, read when it is built: vp_embed_text(<target> <file> <function>)
# gives <target> a function `std::string_view vp::shell::embedded::<function>()` that answers the file's
# text. Run as a script (cmake -P) it writes the source: -DINPUT=<file> -DOUTPUT=<source> -DFUNCTION=<name>.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" vp_hex HEX)
  string(LENGTH "${vp_hex}" vp_hex_length)
  math(EXPR vp_size "${vp_hex_length} / 2")
  # Bytes rather than a string literal: nothing in the text can end the literal early. Unsigned, so that
  # bytes above 0x7f (UTF-8 beyond ASCII) are no narrowing.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," vp_bytes "${vp_hex}")
  file(WRITE "${OUTPUT}"
    "// Generated from ${INPUT} when the library is built.\n"
    "#include <string_view>\n\n"
    "namespace vp::shell::embedded {\nnamespace {\n\n"
    "const unsigned char kText[] = {${vp_bytes}0x00};\n\n"
    "}  // namespace\n\n"
    "std::string_view ${FUNCTION}() { return {reinterpret_cast<const char*>(kText), ${vp_size}}; }\n\n"
    "}  // namespace vp::shell::embedded\n")
  return()
endif()

set(VP_EMBED_TEXT_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(vp_embed_text target input function)
  get_filename_component(input ${input} ABSOLUTE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${function}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DFUNCTION=${function} -P ${VP_EMBED_TEXT_SCRIPT}
    DEPENDS ${input} ${VP_EMBED_TEXT_SCRIPT}
    COMMENT "Embedding ${input}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
