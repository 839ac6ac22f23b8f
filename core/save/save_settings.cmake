# Compiles the save cipher's settings from assets/save_settings.json into a generated header,
# as character lists so no value needs quoting. Reconfigures when the settings file changes.
set(TW_SAVE_SETTINGS_FILE ${PROJECT_SOURCE_DIR}/assets/save_settings.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TW_SAVE_SETTINGS_FILE})
file(READ ${TW_SAVE_SETTINGS_FILE} _tw_save_settings)

function(_tw_save_setting_bytes member out)
  string(JSON _value ERROR_VARIABLE _err GET "${_tw_save_settings}" ${member})
  if(_err)
    message(FATAL_ERROR "assets/save_settings.json: ${member}: ${_err}")
  endif()
  string(HEX "${_value}" _hex)
  string(REGEX REPLACE "(..)" "'\\\\x\\1', " _bytes "${_hex}")
  set(${out} "${_bytes}" PARENT_SCOPE)
endfunction()

_tw_save_setting_bytes(Password TW_SAVE_PASSWORD_BYTES)
_tw_save_setting_bytes(SaltKey TW_SAVE_SALT_BYTES)
_tw_save_setting_bytes(VIKey TW_SAVE_VI_BYTES)
string(JSON TW_SAVE_KEY_LENGTH GET "${_tw_save_settings}" KeyLength)
configure_file(${CMAKE_CURRENT_LIST_DIR}/save_settings_build.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/core/save/save_settings_build.h @ONLY)
