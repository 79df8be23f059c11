# CPack, before it packs the staged files: signs the project's own program
# files there (tolvex-*.exe) with packaging/windows/sign.sh, which does
# nothing unless a certificate is given. Runs after stripping, which would
# break a signature.
file(GLOB_RECURSE _tolvex_programs "${CPACK_TEMPORARY_DIRECTORY}/tolvex-*.exe")
foreach(_tolvex_program IN LISTS _tolvex_programs)
  execute_process(COMMAND "${CPACK_TOLVEX_SIGN_SCRIPT}" "${_tolvex_program}" RESULT_VARIABLE _tolvex_result)
  if(NOT _tolvex_result EQUAL 0)
    message(FATAL_ERROR "signing ${_tolvex_program} failed (${_tolvex_result})")
  endif()
endforeach()
