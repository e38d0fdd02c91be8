# SPDX-License-Identifier: GPL-3.0-or-later
# The udev rule follows PALOMIR_USB_VID/PID, which udev matches as four lower-case hex digits.
foreach(id VID PID)
    math(EXPR palomir_id "${PALOMIR_USB_${id}}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "000" palomir_id "${palomir_id}")
    string(TOLOWER "${palomir_id}" palomir_id)
    string(LENGTH "${palomir_id}" palomir_len)
    math(EXPR palomir_start "${palomir_len} - 4")
    string(SUBSTRING "${palomir_id}" ${palomir_start} 4 PALOMIR_UDEV_${id})
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/70-palomir-adapter.rules.in
               ${CMAKE_CURRENT_BINARY_DIR}/70-palomir-adapter.rules @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/70-palomir-adapter.rules DESTINATION lib/udev/rules.d)
file(STRINGS ${CMAKE_CURRENT_BINARY_DIR}/70-palomir-adapter.rules palomir_rule REGEX "^SUBSYSTEM")
string(REPLACE "\\" "\\\\" palomir_rule "${palomir_rule}")
string(REPLACE "\"" "\\\"" PALOMIR_UDEV_RULE_C "${palomir_rule}")
palomir_layer_header(res ${CMAKE_CURRENT_LIST_DIR}/UdevRule.h.in UdevRule.h)
# The package's maintainer scripts and metainfo name the same IDs.
set(PALOMIR_UDEV_VID ${PALOMIR_UDEV_VID} PARENT_SCOPE)
set(PALOMIR_UDEV_PID ${PALOMIR_UDEV_PID} PARENT_SCOPE)
