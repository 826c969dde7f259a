# The passcode mixed into algorithm-configuration signatures. It is a build
# setting so that a site can choose its own; it is never printed.
set(QUORIN_ALG_PASSCODE "qzmvrtlpekhdwagn" CACHE STRING "16 lower-case letters mixed into configuration signatures")
mark_as_advanced(QUORIN_ALG_PASSCODE)
if(NOT QUORIN_ALG_PASSCODE MATCHES "^[a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z]$")
    message(FATAL_ERROR "QUORIN_ALG_PASSCODE must be exactly 16 lower-case ASCII letters")
endif()
set(QUORIN_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/algpasscode.h.in ${QUORIN_GENERATED_DIR}/algpasscode.h @ONLY)
