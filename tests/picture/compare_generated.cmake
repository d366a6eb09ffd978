# Runs the picture generator and compares its output with the committed files.
execute_process(COMMAND ${GENERATOR} ${WORK_DIR}/generated_bitmap101.bmp ${WORK_DIR}/generated_icon.png
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "generate_pictures failed: ${result}")
endif()
foreach(pair "bitmap101.bmp;generated_bitmap101.bmp" "icon.png;generated_icon.png")
  list(GET pair 0 committed)
  list(GET pair 1 generated)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/${committed} ${WORK_DIR}/${generated}
    RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${committed} differs from what generate_pictures makes now")
  endif()
endforeach()
