# The public key the programs verify the rule bundle with, built into them,
# and the private key the build signs the bundled data with.
#
# A release build names the maker's public key (PEM) in SX_RULES_PUBLIC_KEY
# and, where it signs the bundled data itself, the private key in
# SX_RULES_SIGNING_KEY. Without them the build makes a development key pair
# of its own in the build folder (never in the source tree, never
# committed): the programs of that build accept only data signed with it.
set(SX_RULES_PUBLIC_KEY "" CACHE FILEPATH "PEM public key (P-256) that the programs verify the rule bundle with; empty: a development key made in the build folder")
set(SX_RULES_SIGNING_KEY "" CACHE FILEPATH "PEM private key that the build signs the bundled data with; empty: the development key when there is one")

find_program(SX_OPENSSL openssl REQUIRED)

set(sx_key_dir ${CMAKE_BINARY_DIR}/rules-key)
file(MAKE_DIRECTORY ${sx_key_dir})
if(SX_RULES_PUBLIC_KEY)
  set(sx_public_pem ${SX_RULES_PUBLIC_KEY})
  set(SX_RULES_SIGNING_PEM ${SX_RULES_SIGNING_KEY})
else()
  set(SX_RULES_SIGNING_PEM ${sx_key_dir}/development-private.pem)
  set(sx_public_pem ${sx_key_dir}/development-public.pem)
  if(NOT EXISTS ${SX_RULES_SIGNING_PEM})
    execute_process(COMMAND ${SX_OPENSSL} genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256
                            -out ${SX_RULES_SIGNING_PEM} COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET ERROR_QUIET)
    file(CHMOD ${SX_RULES_SIGNING_PEM} PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
  execute_process(COMMAND ${SX_OPENSSL} pkey -in ${SX_RULES_SIGNING_PEM} -pubout -out ${sx_public_pem}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()

# The key as the programs hold it: the uncompressed point. A P-256 public
# key in DER is a fixed 26-byte header followed by that point.
execute_process(COMMAND ${SX_OPENSSL} pkey -pubin -in ${sx_public_pem} -outform DER -out ${sx_key_dir}/public.der
                COMMAND_ERROR_IS_FATAL ANY)
file(READ ${sx_key_dir}/public.der sx_public_hex HEX)
set(sx_p256_header "3059301306072a8648ce3d020106082a8648ce3d030107034200")
string(LENGTH "${sx_public_hex}" sx_public_length)
string(SUBSTRING "${sx_public_hex}" 0 52 sx_public_header)
if(NOT sx_public_length EQUAL 182 OR NOT sx_public_header STREQUAL sx_p256_header)
  message(FATAL_ERROR "${sx_public_pem} is not an uncompressed P-256 public key")
endif()
string(SUBSTRING "${sx_public_hex}" 52 130 sx_point_hex)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," sx_point_bytes "${sx_point_hex}")
set(sx_key_source ${sx_key_dir}/built_in_rules_key.cpp)
file(CONFIGURE OUTPUT ${sx_key_source} CONTENT
"// Made by cmake/SolvixRulesKey.cmake from ${sx_public_pem}.
#include \"streams/built_in_rules_key.h\"

namespace solvix {

P256PublicKey BuiltInRulesKey() { return P256PublicKey{{${sx_point_bytes}}}; }

}  // namespace solvix
")
add_library(sx_rules_key STATIC ${sx_key_source})
target_include_directories(sx_rules_key PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(sx_rules_key PUBLIC sx_platform)

# The tests sign the data folders they write with the build's signing key,
# so that the programs of this build take them as shipped data: the key as
# the tests' library holds it (never linked into a program). A P-256 private
# key in SEC 1 DER is a fixed header, d, a fixed middle and the point.
if(SX_TESTS)
  if(NOT SX_RULES_SIGNING_PEM)
    message(FATAL_ERROR "The tests sign their data with SX_RULES_SIGNING_KEY: give it with SX_RULES_PUBLIC_KEY")
  endif()
  execute_process(COMMAND ${SX_OPENSSL} ec -in ${SX_RULES_SIGNING_PEM} -outform DER -out ${sx_key_dir}/signing.der
                  COMMAND_ERROR_IS_FATAL ANY ERROR_QUIET)
  file(READ ${sx_key_dir}/signing.der sx_signing_hex HEX)
  string(LENGTH "${sx_signing_hex}" sx_signing_length)
  string(SUBSTRING "${sx_signing_hex}" 0 14 sx_signing_head)
  string(SUBSTRING "${sx_signing_hex}" 78 34 sx_signing_middle)
  if(NOT sx_signing_length EQUAL 242 OR NOT sx_signing_head STREQUAL "30770201010420" OR
     NOT sx_signing_middle STREQUAL "a00a06082a8648ce3d030107a144034200")
    message(FATAL_ERROR "${SX_RULES_SIGNING_PEM} is not a P-256 private key")
  endif()
  string(SUBSTRING "${sx_signing_hex}" 14 64 sx_d_hex)
  string(SUBSTRING "${sx_signing_hex}" 112 130 sx_signing_point_hex)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," sx_d_bytes "${sx_d_hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," sx_signing_point_bytes "${sx_signing_point_hex}")
  set(sx_signing_source ${sx_key_dir}/test_signing_key.cpp)
  file(CONFIGURE OUTPUT ${sx_signing_source} CONTENT
"// Made by cmake/SolvixRulesKey.cmake from ${SX_RULES_SIGNING_PEM}.
#include \"tests/support/signed_data.h\"

namespace solvix::testing {

P256PrivateKey BuildSigningKey() { return P256PrivateKey{{${sx_d_bytes}}, P256PublicKey{{${sx_signing_point_bytes}}}}; }

}  // namespace solvix::testing
")
  file(CHMOD ${sx_signing_source} PERMISSIONS OWNER_READ OWNER_WRITE)
  file(REMOVE ${sx_key_dir}/signing.der)
endif()
