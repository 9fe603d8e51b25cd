# The bundled data, assembled into bin/Data beside the programs:
#   data/product.txt        -> Data/product.db        (enciphered)
#   data/Troubles/<x>.txt   -> Data/Troubles/<x>.db   (enciphered)
#   data/Solvara.ini, data/Guide/**                    (copied)
#   Data/Manifest.sig                                  (signed, cmake/SolvixRulesKey.cmake)
# The rules are enciphered by solvix-cli itself: the one just built in a
# native build, a native one from SX_HOST_TOOLS_DIR in a cross build, or, as a
# last resort, the cross-built one under the emulator.
set(SX_HOST_TOOLS_DIR "" CACHE PATH "A native build folder whose bin/solvix-cli enciphers the rules of a cross build")

set(sx_data_src ${PROJECT_SOURCE_DIR}/data)
set(sx_data_out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Data)

if(NOT CMAKE_CROSSCOMPILING)
  set(sx_rules_tool $<TARGET_FILE:solvix-cli>)
  set(sx_rules_tool_dep solvix-cli)
elseif(SX_HOST_TOOLS_DIR)
  set(sx_rules_tool ${SX_HOST_TOOLS_DIR}/bin/solvix-cli)
  set(sx_rules_tool_dep ${SX_HOST_TOOLS_DIR}/bin/solvix-cli)
elseif(CMAKE_CROSSCOMPILING_EMULATOR)
  set(sx_rules_tool ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:solvix-cli>)
  set(sx_rules_tool_dep solvix-cli)
endif()

set(sx_data_outputs)
if(DEFINED sx_rules_tool)
  file(GLOB sx_rule_sources CONFIGURE_DEPENDS ${sx_data_src}/product.txt ${sx_data_src}/Troubles/*.txt)
  foreach(src ${sx_rule_sources})
    file(RELATIVE_PATH rel ${sx_data_src} ${src})
    string(REGEX REPLACE "\\.txt$" ".db" rel_db ${rel})
    set(out ${sx_data_out}/${rel_db})
    get_filename_component(out_dir ${out} DIRECTORY)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND ${sx_rules_tool} rules encrypt ${src} ${out} --data ${sx_data_src}
      DEPENDS ${src} ${sx_data_src}/Solvara.ini ${sx_rules_tool_dep}
      COMMENT "Enciphering ${rel}"
      VERBATIM)
    list(APPEND sx_data_outputs ${out})
  endforeach()
endif()

# The bundled rules are linted before they ship: an error fails the build,
# warnings (a trouble without its guide page, ...) are shown. Under an
# emulator the rules are enciphered but not linted.
if(DEFINED sx_rules_tool AND (NOT CMAKE_CROSSCOMPILING OR SX_HOST_TOOLS_DIR))
  file(GLOB_RECURSE sx_guide_pages CONFIGURE_DEPENDS ${sx_data_src}/Guide/*)
  set(sx_lint_stamp ${CMAKE_CURRENT_BINARY_DIR}/rules-lint.stamp)
  add_custom_command(
    OUTPUT ${sx_lint_stamp}
    COMMAND ${sx_rules_tool} rules lint ${sx_data_src} --fail-on error
    COMMAND ${CMAKE_COMMAND} -E touch ${sx_lint_stamp}
    DEPENDS ${sx_rule_sources} ${sx_guide_pages} ${sx_rules_tool_dep}
    COMMENT "Linting the bundled rules"
    VERBATIM)
  list(APPEND sx_data_outputs ${sx_lint_stamp})
endif()

file(GLOB_RECURSE sx_data_copies CONFIGURE_DEPENDS ${sx_data_src}/Solvara.ini ${sx_data_src}/Guide/*)
foreach(src ${sx_data_copies})
  file(RELATIVE_PATH rel ${sx_data_src} ${src})
  set(out ${sx_data_out}/${rel})
  add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out} DEPENDS ${src} VERBATIM)
  list(APPEND sx_data_outputs ${out})
endforeach()

# Last, the manifest over all of it, signed with the build's key by the
# same native tool (Windows builds verify, they do not sign). A folder that
# is not signed is refused by the programs of this build.
if(DEFINED sx_rules_tool AND (NOT CMAKE_CROSSCOMPILING OR SX_HOST_TOOLS_DIR) AND SX_RULES_SIGNING_PEM)
  set(sx_manifest ${sx_data_out}/Manifest.sig)
  add_custom_command(
    OUTPUT ${sx_manifest}
    COMMAND ${sx_rules_tool} rules sign --key ${SX_RULES_SIGNING_PEM} ${sx_data_out}
    DEPENDS ${sx_data_outputs} ${SX_RULES_SIGNING_PEM} ${sx_rules_tool_dep}
    COMMENT "Signing the bundled data"
    VERBATIM)
  list(APPEND sx_data_outputs ${sx_manifest})
else()
  message(STATUS "The bundled data are not signed: no native tool or no signing key")
endif()

add_custom_target(sx_data ALL DEPENDS ${sx_data_outputs})
